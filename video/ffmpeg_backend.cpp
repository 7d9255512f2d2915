// The FFmpeg media backend: one streaming thread per opened file decodes, paces frames by
// their timestamps and hands them to the grabber stage; the user-interface thread sends
// it commands and waits until each has taken effect.
#include "video/media_backend.h"

#include "video/audio_output.h"
#include "video/ffmpeg_decoder.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

namespace kv {

EBackendError::EBackendError(std::int32_t code, const std::string& backendText)
    : EKelvora(backendText + BackendErrorSuffix(code)), code_(code) {}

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

class TFfmpegBackend final : public IMediaBackend {
public:
    explicit TFfmpegBackend(const TBackendOptions& options) : options_(options) {}
    ~TFfmpegBackend() override { Clear(); }

    void Clear() override {
        StopThread();
        audio_.reset();
        decoder_.reset();
        std::lock_guard<std::mutex> lock(mutex_);
        state_ = TGraphState::Stopped;
        position_ = 0;
        frameCount_ = 0;
        format_ = {};
    }

    void RenderFile(const std::filesystem::path& path) override {
        // The new file is opened before the old one is let go, so a failure keeps it.
        auto decoder = std::make_unique<TVideoDecoder>(path);
        StopThread();
        audio_.reset();
        decoder_ = std::move(decoder);
        if (options_.Sound && decoder_->HasAudio()) audio_ = TAudioOutput::Create();
        if (audio_) {
            audio_->SetGain(GainOfHundredthsDb(volume_));
            decoder_->OnAudio = [a = audio_.get()](const AVFrame* f) { a->Push(f); };
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            state_ = TGraphState::Stopped;
            position_ = 0;
            frameCount_ = decoder_->FrameCount();
            frameRate_ = decoder_->FrameRate();
            format_ = decoder_->Format();
            quit_ = false;
            queue_.clear();
        }
        shown_ = false;
        eof_ = false;
        haveNext_ = false;
        thread_ = std::thread([this] { ThreadMain(); });
    }

    bool HasFile() const override { return decoder_ != nullptr; }

    void Run() override { Post(Cmd::Run); }
    void Pause() override { Post(Cmd::Pause); }
    void Stop() override { Post(Cmd::Stop); }
    TGraphState State() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return state_;
    }

    void SetTimeFormat(TTimeFormat format) override { timeFormat_ = format; }
    TTimeFormat TimeFormat() const override { return timeFormat_; }

    std::int64_t Duration() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return timeFormat_ == TTimeFormat::Frame ? frameCount_ : FrameToMedia(frameCount_);
    }
    std::int64_t CurrentPosition() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return timeFormat_ == TTimeFormat::Frame ? position_ : FrameToMedia(position_);
    }
    std::int64_t StopPosition() const override { return Duration(); }

    void SetPositions(std::int64_t current, std::int64_t /*stop*/) override {
        if (!decoder_) return;
        std::int64_t index = timeFormat_ == TTimeFormat::Frame ? current : MediaToFrame(current);
        std::int64_t last;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            last = std::max<std::int64_t>(frameCount_ - 1, 0);
        }
        Post(Cmd::Seek, std::clamp<std::int64_t>(index, 0, last));
    }

    void Step() override { Post(Cmd::Step); }

    TVideoFormat VideoFormat() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return format_;
    }
    void PutVolume(std::int32_t hundredthsDb) override {
        volume_ = hundredthsDb;
        if (audio_) audio_->SetGain(GainOfHundredthsDb(hundredthsDb));
    }
    void PutBalance(std::int32_t balance) override { balance_ = balance; }
    void SetRate(double rate) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (rate > 0) rate_ = rate;
    }
    void PutVisible(bool visible) override { visible_ = visible; }

    void SetFrameSink(TFrameSink sink) override {
        // The streaming thread reads the sink without a lock: change it only while idle.
        StopThreadKeepingFile();
        sink_ = std::move(sink);
        RestartThread();
    }

private:
    enum class Cmd { Run, Pause, Stop, Seek, Step };
    struct Command {
        Cmd Kind;
        std::int64_t Frame;
        std::uint64_t Seq;
    };

    std::int64_t FrameToMedia(std::int64_t index) const {
        return av_rescale(index, std::int64_t(10'000'000) * frameRate_.den, frameRate_.num);
    }
    // The frame shown at media time t: the last one starting at or before it. A thousandth
    // of a frame of tolerance absorbs the 100-ns truncation of positions computed by callers.
    std::int64_t MediaToFrame(std::int64_t t) const {
        std::lock_guard<std::mutex> lock(mutex_);
        const __int128 unit = __int128(10'000'000) * frameRate_.den;
        __int128 scaled = __int128(t) * frameRate_.num * 1000 + unit;
        __int128 whole = unit * 1000;
        __int128 q = scaled / whole;
        if (scaled < 0 && q * whole != scaled) --q;
        return std::int64_t(q);
    }

    // Sends a command to the streaming thread and waits until it is done.
    void Post(Cmd kind, std::int64_t frame = 0) {
        if (!thread_.joinable()) return;
        std::unique_lock<std::mutex> lock(mutex_);
        const std::uint64_t seq = ++postedSeq_;
        queue_.push_back({kind, frame, seq});
        wake_.notify_all();
        done_.wait(lock, [&] { return doneSeq_ >= seq; });
    }

    void StopThread() {
        if (thread_.joinable()) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                quit_ = true;
            }
            wake_.notify_all();
            thread_.join();
        }
    }
    void StopThreadKeepingFile() {
        restart_ = thread_.joinable();
        StopThread();
    }
    void RestartThread() {
        if (!restart_) return;
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = false;
        thread_ = std::thread([this] { ThreadMain(); });
    }

    void Deliver(const TDecodedFrame& f) {
        if (sink_)
            sink_(double(f.Index) * frameRate_.den / frameRate_.num, f.Bgr.data(), f.Bgr.size());
        std::lock_guard<std::mutex> lock(mutex_);
        position_ = f.Index;
        shown_ = true;
    }

    // The next frame in display order, from the prefetch or the decoder.
    bool TakeNext(TDecodedFrame& f) {
        if (haveNext_) {
            haveNext_ = false;
            std::swap(f, next_);
            return true;
        }
        if (eof_) return false;
        if (!decoder_->Next(f)) {
            eof_ = true;
            return false;
        }
        return true;
    }

    void Execute(const Command& c) {
        switch (c.Kind) {
        case Cmd::Run: {
            std::lock_guard<std::mutex> lock(mutex_);
            state_ = TGraphState::Running;
            anchorClock_ = Clock::now();
            anchorIndex_ = shown_ ? position_ : position_ - 1;
            break;
        }
        case Cmd::Pause: {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                state_ = TGraphState::Paused;
            }
            if (audio_) audio_->Flush();
            if (!shown_) {
                TDecodedFrame f;
                if (TakeNext(f)) Deliver(f);
            }
            break;
        }
        case Cmd::Stop: {
            std::lock_guard<std::mutex> lock(mutex_);
            state_ = TGraphState::Stopped;
            if (audio_) audio_->Flush();
            break;
        }
        case Cmd::Seek: {
            haveNext_ = false;
            eof_ = false;
            if (audio_) audio_->Flush();
            TDecodedFrame f;
            if (decoder_->SeekExact(c.Frame, f)) Deliver(f);
            std::lock_guard<std::mutex> lock(mutex_);
            anchorClock_ = Clock::now();
            anchorIndex_ = position_;
            break;
        }
        case Cmd::Step: {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                state_ = TGraphState::Paused;
            }
            if (audio_) audio_->Flush();
            TDecodedFrame f;
            if (TakeNext(f)) Deliver(f);
            break;
        }
        }
    }

    void ThreadMain() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (quit_) break;
            if (!queue_.empty()) {
                Command c = queue_.front();
                queue_.pop_front();
                lock.unlock();
                try {
                    Execute(c);
                } catch (...) {
                    eof_ = true; // out of memory and the like: the stream ends here
                }
                lock.lock();
                doneSeq_ = c.Seq;
                done_.notify_all();
                continue;
            }
            if (state_ == TGraphState::Running && !eof_) {
                if (!haveNext_) {
                    lock.unlock();
                    try {
                        haveNext_ = decoder_->Next(next_);
                    } catch (...) {
                        haveNext_ = false;
                    }
                    if (!haveNext_) eof_ = true;
                    lock.lock();
                    continue;
                }
                const auto due = anchorClock_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                                                    double(next_.Index - anchorIndex_) * frameRate_.den /
                                                    frameRate_.num / rate_));
                const auto now = Clock::now();
                if (now >= due) {
                    if (now - due > kMaxLateness) {
                        anchorClock_ = now;
                        anchorIndex_ = next_.Index;
                    }
                    TDecodedFrame f;
                    std::swap(f, next_);
                    haveNext_ = false;
                    lock.unlock();
                    Deliver(f);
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

    TBackendOptions options_;
    TFrameSink sink_;                          // the grabber stage; read by the streaming thread
    std::unique_ptr<TVideoDecoder> decoder_;   // owned by the streaming thread while it runs
    std::unique_ptr<TAudioOutput> audio_;      // created and destroyed on the calling thread
    std::thread thread_;
    bool restart_ = false;                     // SetFrameSink stopped a running thread

    mutable std::mutex mutex_;                 // guards everything below up to the thread-only fields
    std::condition_variable wake_;             // commands and quitting, for the streaming thread
    std::condition_variable done_;             // finished commands, for the caller
    std::deque<Command> queue_;
    std::uint64_t postedSeq_ = 0;
    std::uint64_t doneSeq_ = 0;
    bool quit_ = false;
    TGraphState state_ = TGraphState::Stopped;
    std::int64_t position_ = 0;                // index of the frame shown last
    std::int64_t frameCount_ = 0;
    AVRational frameRate_{25, 1};
    TVideoFormat format_;
    double rate_ = 1.0;
    Clock::time_point anchorClock_;            // playback time reference: frame anchorIndex_
    std::int64_t anchorIndex_ = 0;             // was (or would have been) shown at anchorClock_

    // Streaming thread only (or the caller while no thread runs).
    TDecodedFrame next_;                       // prefetched frame waiting for its time
    bool haveNext_ = false;
    bool eof_ = false;
    bool shown_ = false;                       // the frame at position_ has been delivered

    // Calling thread only.
    TTimeFormat timeFormat_ = TTimeFormat::MediaTime;
    std::int32_t volume_ = 0;
    std::int32_t balance_ = 0;
    bool visible_ = false;
};

} // namespace

std::unique_ptr<IMediaBackend> CreateMediaBackend(const TBackendOptions& options) {
    return std::make_unique<TFfmpegBackend>(options);
}

} // namespace kv
