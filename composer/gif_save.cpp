// Save GIF's engine. The main thread reads and composes the frames in visiting order
// (it also runs the once-per-frame hooks); workers reduce each canvas to its palette
// while the next ones are composed; the reduced frames join the GIF document in order,
// whose image data is then compressed image by image on the workers. Every step is a
// pure function of its frame, so the file does not depend on the number of workers.
#include "composer/gif_save.h"

#include "composer/worker_pool.h"

#include "core/stream.h"
#include "core/workspace.h"
#include "gif/gif_animation.h"
#include "gif/gif_exception.h"

#include <chrono>
#include <deque>
#include <future>

namespace kv {

namespace {

// Feeds canvases to the pool (or reduces inline with one thread), keeping a bounded
// number in flight, and adds the reduced frames to the document in submission order.
class FrameCollector {
public:
    // `idle` runs on the calling thread while it waits for the workers.
    FrameCollector(const GifSaveOptions& options, TGIFImage& doc, std::function<void()> idle = {})
        : options_(options), doc_(doc), idle_(std::move(idle)), threads_(WorkerPool::ThreadCount(options.threads)) {
        if (threads_ > 1) pool_ = std::make_unique<WorkerPool>(threads_);
    }
    ~FrameCollector() {
        // A failing save still waits for the jobs that use its canvases.
        for (auto& f : pending_)
            if (f.valid()) f.wait();
    }
    void Add(const TBitmap& canvas) {
        if (!pool_ || canvas.Empty()) {
            while (!pending_.empty()) TakeOldest(); // keep the order
            AddAnimationFrame(doc_, canvas.Empty() ? canvas : ReduceCanvas(canvas), options_.delayHundredths);
            return;
        }
        while (int(pending_.size()) >= 2 * threads_) TakeOldest();
        pending_.push_back(pool_->Submit([c = canvas] { return ReduceCanvas(c); }));
    }
    void Finish() {
        while (!pending_.empty()) TakeOldest();
        if (!pool_ || !idle_) {
            PrepareAllImageData(doc_, threads_);
            return;
        }
        // The compression runs beside this thread, which keeps the window answering.
        std::future<void> done = std::async(std::launch::async, [this] { PrepareAllImageData(doc_, threads_); });
        Wait(done);
        done.get();
    }

private:
    template <class T>
    void Wait(std::future<T>& f) {
        if (!idle_) return;
        while (f.wait_for(std::chrono::milliseconds(15)) != std::future_status::ready) idle_();
    }
    void TakeOldest() {
        std::future<TBitmap> f = std::move(pending_.front());
        pending_.pop_front();
        Wait(f);
        AddAnimationFrame(doc_, f.get(), options_.delayHundredths);
    }
    GifSaveOptions options_;
    TGIFImage& doc_;
    std::function<void()> idle_;
    int threads_;
    std::deque<std::future<TBitmap>> pending_;
    std::unique_ptr<WorkerPool> pool_; // destroyed first: joins before the futures go
};

std::vector<std::uint8_t> Write(TGIFImage& doc) {
    TMemoryStream s;
    doc.SaveToStream(s); // "Unsupported GIF version" when no frame was added
    return std::move(s.Data());
}

} // namespace

int ParseDelayText(const QString& text) {
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? v : kDefaultDelay;
}

bool GifDelayValid(int delayMs) { return delayMs >= kMinGifDelay && delayMs <= kMaxGifDelay; }

std::uint16_t DelayHundredths(int delayMs) { return std::uint16_t(delayMs / 10); }

TBitmap ReduceCanvas(const TBitmap& canvas) { return ReduceAnimationFrame(canvas); }

std::vector<std::uint8_t> BuildAnimatedGif(const Workspace& workspace, const std::vector<FrameEntry>& entries,
                                           const CanvasParams& params, const GifSaveOptions& options,
                                           const GifSaveHooks& hooks) {
    const std::unique_ptr<TGIFImage> doc = NewAnimationDocument();
    {
        FrameCollector collector(options, *doc, hooks.whileWaiting);
        const int count = int(entries.size());
        TBitmap canvas(params.width, params.height, TPixelFormat::pf24bit);
        for (int step = 0; step < count; ++step) {
            const int i = options.backward ? count - 1 - step : step;
            if (hooks.beforeEntry) hooks.beforeEntry();
            if (ComposeEntry(workspace, entries[std::size_t(i)], params, canvas)) collector.Add(canvas);
            if (hooks.progress) hooks.progress(options.backward ? count - i - 1 : i);
        }
        collector.Finish();
    }
    return Write(*doc);
}

std::vector<std::uint8_t> EncodeAnimatedGif(const std::vector<TBitmap>& canvases, const GifSaveOptions& options) {
    const std::unique_ptr<TGIFImage> doc = NewAnimationDocument();
    {
        FrameCollector collector(options, *doc);
        for (const TBitmap& c : canvases) collector.Add(c);
        collector.Finish();
    }
    return Write(*doc);
}

} // namespace kv
