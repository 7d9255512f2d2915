// The recording clock: takes the screen source's picture on a timer of its own thread,
// measures each frame's delay as the time until the next frame, merges frames that repeat
// exactly (adding their delays) and hands the frames to a sink as they come.
#pragma once
#include "recording/screen_source.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <thread>

namespace kv {

// Time for the recorder, in microseconds; a test gives a fake one that advances on sleep.
class RecordingClock {
public:
    virtual ~RecordingClock() = default;
    virtual std::int64_t nowUs() = 0;
    // Returns at `timeUs` or soon after (at once when it has passed).
    virtual void sleepUntilUs(std::int64_t timeUs) = 0;
};

// std::chrono::steady_clock.
class SteadyRecordingClock : public RecordingClock {
public:
    std::int64_t nowUs() override;
    void sleepUntilUs(std::int64_t timeUs) override;
};

// Receives the recorded frames on the recorder's thread. Every distinct picture arrives
// once, when first seen (so a sink can store it at once and a run cut short keeps it);
// its delay follows when the next different picture (or the end) closes it.
class RecordedFrameSink {
public:
    virtual ~RecordedFrameSink() = default;
    // Frame `index` (0, 1, ... in order) shows `picture`.
    virtual void addFrame(int index, const Raster& picture) = 0;
    // Frame `index` stayed on screen `delayMs` milliseconds (repeats included).
    virtual void setDelay(int index, int delayMs) = 0;
};

constexpr int kMinRecordingFps = 5;
constexpr int kMaxRecordingFps = 30;
constexpr int kDefaultRecordingFps = 15;
constexpr int kDefaultCountdownMs = 3000;

struct RecorderOptions {
    int fps = kDefaultRecordingFps; // kMinRecordingFps..kMaxRecordingFps
    int countdownMs = kDefaultCountdownMs; // before the first frame; 0 none
    std::int64_t maxDurationMs = 0;        // stops by itself after this long; 0: only stop()
};

struct RecordingStats {
    int ticks = 0;            // frames the clock asked for
    int grabbed = 0;          // pictures the source gave for them
    int frames = 0;           // distinct frames handed to the sink
    std::int64_t durationUs = 0; // from the first frame to the end
};

// Called on the recorder's thread; they must return quickly.
struct RecorderEvents {
    std::function<void(int secondsLeft)> countdown;        // each second of the countdown
    std::function<void(const RecordingStats&)> progress;   // after every tick
};

class Recorder {
public:
    // The source is started already; the recorder only grabs from it.
    Recorder(ScreenSource& source, RecordedFrameSink& sink, RecordingClock& clock, RecorderOptions options,
             RecorderEvents events = {});
    ~Recorder(); // stops and joins
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Starts the clock's thread (countdown, then frames).
    void start();
    // Asks the recording to end (any thread); the end time is now.
    void stop();
    // True from start() until the thread has ended (stopped, timed out or failed).
    bool running() const { return running_; }
    // Joins the thread and returns what it did; raises what stopped it (a source error).
    RecordingStats wait();
    // The whole recording on the calling thread, until stop() or the duration (tests).
    RecordingStats run();

private:
    bool countdown();
    ScreenSource& source_;
    RecordedFrameSink& sink_;
    RecordingClock& clock_;
    RecorderOptions options_;
    RecorderEvents events_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> running_{false};
    std::atomic<std::int64_t> stopAtUs_{0}; // when stop() was called (0: not yet)
    RecordingStats stats_;
    std::exception_ptr failure_;
    std::thread thread_;
};

} // namespace kv
