// The recording clock. Tick k is due at start + k / fps (no drift from rounding a period);
// a tick found already past when the next one is due is skipped, not taken late twice.
// Delays are rounded from the start of the recording, so they add up to its length.
#include "recording/recorder.h"

#include <chrono>
#include <cstdlib>

namespace kv {

std::int64_t SteadyRecordingClock::nowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SteadyRecordingClock::sleepUntilUs(std::int64_t timeUs) {
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::microseconds(timeUs)));
}

Recorder::Recorder(ScreenSource& source, RecordedFrameSink& sink, RecordingClock& clock, RecorderOptions options,
                   RecorderEvents events)
    : source_(source), sink_(sink), clock_(clock), options_(options), events_(std::move(events)) {
    if (options_.fps < kMinRecordingFps || options_.fps > kMaxRecordingFps)
        throw ArgumentError("frames per second must be 5 to 30");
}

Recorder::~Recorder() {
    stop();
    if (thread_.joinable()) thread_.join();
}

void Recorder::start() {
    running_ = true;
    thread_ = std::thread([this] {
        try {
            run();
        } catch (...) {
            failure_ = std::current_exception();
        }
        running_ = false;
    });
}

void Recorder::stop() {
    std::int64_t none = 0;
    stopAtUs_.compare_exchange_strong(none, clock_.nowUs());
    stopping_ = true;
}

RecordingStats Recorder::wait() {
    if (thread_.joinable()) thread_.join();
    if (failure_) std::rethrow_exception(failure_);
    return stats_;
}

bool Recorder::countdown() {
    constexpr std::int64_t kStepUs = 100'000; // how often a stop is noticed
    const std::int64_t begin = clock_.nowUs();
    const std::int64_t end = begin + std::int64_t(options_.countdownMs) * 1000;
    int announced = -1;
    for (std::int64_t now = begin; now < end && !stopping_; now = clock_.nowUs()) {
        const int left = int((end - now + 999'999) / 1'000'000);
        if (left != announced && events_.countdown) events_.countdown(left);
        announced = left;
        clock_.sleepUntilUs(std::min(end, now + kStepUs));
    }
    return !stopping_;
}

RecordingStats Recorder::run() {
    stats_ = {};
    if (!countdown()) return stats_;
    const std::int64_t start = clock_.nowUs();
    const std::int64_t limitUs = options_.maxDurationMs * 1000;
    const auto due = [&](std::int64_t k) { return start + k * 1'000'000 / options_.fps; };
    // Milliseconds from the start, rounded; differences of these are the delays.
    const auto msSinceStart = [&](std::int64_t t) { return (t - start + 500) / 1000; };

    Raster previous, current;
    int index = -1;              // the frame on screen now
    std::int64_t shownSince = 0; // when it was first grabbed
    std::int64_t first = 0;
    bool timedOut = false;
    for (std::int64_t k = 0;; ++k) {
        if (limitUs && due(k) - start >= limitUs) {
            // The last frame stays until the recording's time is up.
            clock_.sleepUntilUs(start + limitUs);
            timedOut = !stopping_;
            break;
        }
        clock_.sleepUntilUs(due(k));
        if (stopping_) break;
        const std::int64_t at = clock_.nowUs();
        ++stats_.ticks;
        if (source_.grab(current)) {
            ++stats_.grabbed;
            if (index < 0 || !current.samePixels(previous)) {
                if (index < 0) first = at;
                else sink_.setDelay(index, int(msSinceStart(at) - msSinceStart(shownSince)));
                sink_.addFrame(++index, current);
                std::swap(previous, current);
                shownSince = at;
                stats_.frames = index + 1;
            }
        }
        // Ticks whose time passed while this one was taken are missed, not taken late.
        const std::int64_t now = clock_.nowUs();
        while (due(k + 2) <= now && !(limitUs && due(k + 1) - start >= limitUs)) {
            ++k;
            ++stats_.ticks;
        }
        if (events_.progress) events_.progress(stats_);
    }
    std::int64_t end = timedOut ? start + limitUs : stopAtUs_ ? stopAtUs_.load() : clock_.nowUs();
    if (limitUs) end = std::min(end, start + limitUs);
    if (index >= 0) {
        end = std::max(end, shownSince);
        sink_.setDelay(index, int(msSinceStart(end) - msSinceStart(shownSince)));
        stats_.durationUs = end - first;
    }
    return stats_;
}

} // namespace kv
