// The FFmpeg media backend: one streaming thread per opened file decodes, paces frames by
// their timestamps and hands them to the grabber stage; the user-interface thread sends
// it commands and waits until each has taken effect.
#include "video/media_player.h"

#include "video/audio_output.h"
#include "video/ffmpeg_decoder.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

namespace kv {

BackendError::BackendError(std::int32_t code, const std::string& backendText)
    : KelvoraError(backendText + BackendErrorSuffix(code)), code_(code) {}

std::string BackendErrorSuffix(std::int32_t code) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", unsigned(std::uint32_t(code)));
    return std::string(" ($") + hex + ").";
}

namespace {

using Clock = std::chrono::steady_clock;

// Late by more than this, playback takes the late frame as its new time reference
// instead of rushing through the frames it missed.
constexpr auto kMaxLateness = std::chrono::milliseconds(200);

class FfmpegBackend final : public MediaPlayer {
public:
    explicit FfmpegBackend(const PlayerOptions& options) : options_(options) {}
    ~FfmpegBackend() override { clear(); }

    void clear() override {
        stopThread();
        audio_.reset();
        decoder_.reset();
        std::lock_guard<std::mutex> lock(mutex_);
        state_ = PlayerState::Stopped;
        position_ = 0;
        frameCount_ = 0;
        format_ = {};
    }

    void open(const std::filesystem::path& path) override {
        // The new file is opened before the old one is let go, so a failure keeps it.
        auto decoder = std::make_unique<VideoDecoder>(path);
        stopThread();
        audio_.reset();
        decoder_ = std::move(decoder);
        if (options_.sound && decoder_->hasAudio()) audio_ = AudioOutput::create();
        if (audio_) {
            audio_->setGain(LoudnessGain(volume_));
            decoder_->OnAudio = [a = audio_.get()](const AVFrame* f) { a->push(f); };
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            state_ = PlayerState::Stopped;
            position_ = 0;
            frameCount_ = decoder_->frameCount();
            frameRate_ = decoder_->frameRate();
            format_ = decoder_->format();
            quit_ = false;
            queue_.clear();
        }
        shown_ = false;
        eof_ = false;
        haveNext_ = false;
        thread_ = std::thread([this] { threadMain(); });
    }

    bool hasFile() const override { return decoder_ != nullptr; }

    void run() override { post(Cmd::Run); }
    void pause() override { post(Cmd::Pause); }
    void stop() override { post(Cmd::Stop); }
    PlayerState state() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return state_;
    }

    void setTimeFormat(TimeFormat format) override { timeFormat_ = format; }
    TimeFormat timeFormat() const override { return timeFormat_; }

    std::int64_t duration() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return timeFormat_ == TimeFormat::Frame ? frameCount_ : frameToMedia(frameCount_);
    }
    std::int64_t currentPosition() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return timeFormat_ == TimeFormat::Frame ? position_ : frameToMedia(position_);
    }
    std::int64_t stopPosition() const override { return duration(); }

    void setPositions(std::int64_t current, std::int64_t /*stop*/) override {
        if (!decoder_) return;
        std::int64_t index = timeFormat_ == TimeFormat::Frame ? current : mediaToFrame(current);
        std::int64_t last;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            last = std::max<std::int64_t>(frameCount_ - 1, 0);
        }
        post(Cmd::Seek, std::clamp<std::int64_t>(index, 0, last));
    }

    void step() override { post(Cmd::Step); }

    VideoFormat videoFormat() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return format_;
    }
    void setVolume(double volume) override {
        volume_ = volume;
        if (audio_) audio_->setGain(LoudnessGain(volume));
    }
    void setRate(double rate) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (rate > 0) rate_ = rate;
    }

    void setFrameSink(FrameSink sink) override {
        // The streaming thread reads the sink without a lock: change it only while idle.
        stopThreadKeepingFile();
        sink_ = std::move(sink);
        restartThread();
    }

private:
    enum class Cmd { Run, Pause, Stop, Seek, Step };
    struct Command {
        Cmd Kind;
        std::int64_t frame;
        std::uint64_t Seq;
    };

    std::int64_t frameToMedia(std::int64_t index) const {
        return av_rescale(index, std::int64_t(10'000'000) * frameRate_.den, frameRate_.num);
    }
    // The frame shown at media time t: the last one starting at or before it. A thousandth
    // of a frame of tolerance absorbs the 100-ns truncation of positions computed by callers.
    std::int64_t mediaToFrame(std::int64_t t) const {
        std::lock_guard<std::mutex> lock(mutex_);
        const __int128 unit = __int128(10'000'000) * frameRate_.den;
        __int128 scaled = __int128(t) * frameRate_.num * 1000 + unit;
        __int128 whole = unit * 1000;
        __int128 q = scaled / whole;
        if (scaled < 0 && q * whole != scaled) --q;
        return std::int64_t(q);
    }

    // Sends a command to the streaming thread and waits until it is done.
    void post(Cmd kind, std::int64_t frame = 0) {
        if (!thread_.joinable()) return;
        std::unique_lock<std::mutex> lock(mutex_);
        const std::uint64_t seq = ++postedSeq_;
        queue_.push_back({kind, frame, seq});
        wake_.notify_all();
        done_.wait(lock, [&] { return doneSeq_ >= seq; });
    }

    void stopThread() {
        if (thread_.joinable()) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                quit_ = true;
            }
            wake_.notify_all();
            thread_.join();
        }
    }
    void stopThreadKeepingFile() {
        restart_ = thread_.joinable();
        stopThread();
    }
    void restartThread() {
        if (!restart_) return;
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = false;
        thread_ = std::thread([this] { threadMain(); });
    }

    void deliver(const DecodedFrame& f) {
        if (sink_)
            sink_(double(f.index) * frameRate_.den / frameRate_.num, f.Bgr.data(), f.Bgr.size());
        std::lock_guard<std::mutex> lock(mutex_);
        position_ = f.index;
        shown_ = true;
    }

    // The next frame in display order, from the prefetch or the decoder.
    bool takeNext(DecodedFrame& f) {
        if (haveNext_) {
            haveNext_ = false;
            std::swap(f, next_);
            return true;
        }
        if (eof_) return false;
        if (!decoder_->next(f)) {
            eof_ = true;
            return false;
        }
        return true;
    }

    void SeekAndDeliver(std::int64_t index) {
        haveNext_ = false;
        eof_ = false;
        if (audio_) audio_->flush();
        DecodedFrame f;
        if (decoder_->seekExact(index, f)) deliver(f);
        std::lock_guard<std::mutex> lock(mutex_);
        anchorClock_ = Clock::now();
        anchorIndex_ = position_;
    }

    void execute(const Command& c) {
        switch (c.Kind) {
        case Cmd::Run: {
            // Play at the end of the video starts again from the first frame.
            if ((eof_ && !haveNext_) || (shown_ && position_ >= frameCount_ - 1)) SeekAndDeliver(0);
            std::lock_guard<std::mutex> lock(mutex_);
            state_ = PlayerState::Playing;
            anchorClock_ = Clock::now();
            anchorIndex_ = shown_ ? position_ : position_ - 1;
            break;
        }
        case Cmd::Pause: {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                state_ = PlayerState::Paused;
            }
            if (audio_) audio_->flush();
            if (!shown_) {
                DecodedFrame f;
                if (takeNext(f)) deliver(f);
            }
            break;
        }
        case Cmd::Stop: {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                state_ = PlayerState::Stopped;
            }
            if (audio_) audio_->flush();
            // Stop rewinds: the first frame is shown and playing starts there.
            SeekAndDeliver(0);
            break;
        }
        case Cmd::Seek: {
            SeekAndDeliver(c.frame);
            break;
        }
        case Cmd::Step: {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                state_ = PlayerState::Paused;
            }
            if (audio_) audio_->flush();
            DecodedFrame f;
            if (takeNext(f)) deliver(f);
            break;
        }
        }
    }

    void threadMain() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (quit_) break;
            if (!queue_.empty()) {
                Command c = queue_.front();
                queue_.pop_front();
                lock.unlock();
                try {
                    execute(c);
                } catch (...) {
                    eof_ = true; // out of memory and the like: the stream ends here
                }
                lock.lock();
                doneSeq_ = c.Seq;
                done_.notify_all();
                continue;
            }
            if (state_ == PlayerState::Playing && !eof_) {
                if (!haveNext_) {
                    lock.unlock();
                    try {
                        haveNext_ = decoder_->next(next_);
                    } catch (...) {
                        haveNext_ = false;
                    }
                    if (!haveNext_) eof_ = true;
                    lock.lock();
                    continue;
                }
                const auto due = anchorClock_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                                                    double(next_.index - anchorIndex_) * frameRate_.den /
                                                    frameRate_.num / rate_));
                const auto now = Clock::now();
                if (now >= due) {
                    if (now - due > kMaxLateness) {
                        anchorClock_ = now;
                        anchorIndex_ = next_.index;
                    }
                    DecodedFrame f;
                    std::swap(f, next_);
                    haveNext_ = false;
                    lock.unlock();
                    deliver(f);
                    lock.lock();
                    continue;
                }
                wake_.wait_until(lock, due);
                continue;
            }
            wake_.wait(lock);
        }
        // Commands still queued are answered so that no caller waits for ever.
        while (!queue_.empty()) {
            doneSeq_ = queue_.front().Seq;
            queue_.pop_front();
        }
        done_.notify_all();
    }

    PlayerOptions options_;
    FrameSink sink_;                          // the grabber stage; read by the streaming thread
    std::unique_ptr<VideoDecoder> decoder_;   // owned by the streaming thread while it runs
    std::unique_ptr<AudioOutput> audio_;      // created and destroyed on the calling thread
    std::thread thread_;
    bool restart_ = false;                     // SetFrameSink stopped a running thread

    mutable std::mutex mutex_;                 // guards everything below up to the thread-only fields
    std::condition_variable wake_;             // commands and quitting, for the streaming thread
    std::condition_variable done_;             // finished commands, for the caller
    std::deque<Command> queue_;
    std::uint64_t postedSeq_ = 0;
    std::uint64_t doneSeq_ = 0;
    bool quit_ = false;
    PlayerState state_ = PlayerState::Stopped;
    std::int64_t position_ = 0;                // index of the frame shown last
    std::int64_t frameCount_ = 0;
    AVRational frameRate_{25, 1};
    VideoFormat format_;
    double rate_ = 1.0;
    Clock::time_point anchorClock_;            // playback time reference: frame anchorIndex_
    std::int64_t anchorIndex_ = 0;             // was (or would have been) shown at anchorClock_

    // Streaming thread only (or the caller while no thread runs).
    DecodedFrame next_;                       // prefetched frame waiting for its time
    bool haveNext_ = false;
    bool eof_ = false;
    bool shown_ = false;                       // the frame at position_ has been delivered

    // Calling thread only.
    TimeFormat timeFormat_ = TimeFormat::MediaTime;
    double volume_ = 1.0;
};

} // namespace

std::unique_ptr<MediaPlayer> CreateMediaPlayer(const PlayerOptions& options) {
    return std::make_unique<FfmpegBackend>(options);
}

} // namespace kv
