// Save GIF's engine. The main thread reads and composes the frames in visiting order
// (it also runs the once-per-frame hooks); workers reduce each canvas to its palette
// while the next ones are composed; the reduced frames join the GIF document in order,
// whose image data is then compressed image by image on the workers. Every step is a
// pure function of its frame, so the file does not depend on the number of workers.
#include "composer/gif_save.h"

#include "composer/gif_optimize.h"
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
    FrameCollector(const GifSaveOptions& options, GifDocument& doc, std::function<void()> idle = {})
        : options_(options), doc_(doc), idle_(std::move(idle)), threads_(WorkerPool::threadCount(options.threads)) {
        if (threads_ > 1) pool_ = std::make_unique<WorkerPool>(threads_);
    }
    ~FrameCollector() {
        // A failing save still waits for the jobs that use its canvases.
        for (auto& f : pending_)
            if (f.valid()) f.wait();
    }
    void add(const Raster& canvas) {
        if (!pool_ || canvas.empty()) {
            while (!pending_.empty()) takeOldest(); // keep the order
            AddAnimationFrame(doc_, canvas.empty() ? canvas : ReduceCanvas(canvas), options_.delayHundredths);
            return;
        }
        while (int(pending_.size()) >= 2 * threads_) takeOldest();
        pending_.push_back(pool_->submit([c = canvas] { return ReduceCanvas(c); }));
    }
    void finish() {
        while (!pending_.empty()) takeOldest();
        if (!pool_ || !idle_) {
            PrepareAllImageData(doc_, threads_);
            return;
        }
        // The compression runs beside this thread, which keeps the window answering.
        std::future<void> done = std::async(std::launch::async, [this] { PrepareAllImageData(doc_, threads_); });
        wait(done);
        done.get();
    }

private:
    template <class T>
    void wait(std::future<T>& f) {
        if (!idle_) return;
        while (f.wait_for(std::chrono::milliseconds(15)) != std::future_status::ready) idle_();
    }
    void takeOldest() {
        std::future<Raster> f = std::move(pending_.front());
        pending_.pop_front();
        wait(f);
        AddAnimationFrame(doc_, f.get(), options_.delayHundredths);
    }
    GifSaveOptions options_;
    GifDocument& doc_;
    std::function<void()> idle_;
    int threads_;
    std::deque<std::future<Raster>> pending_;
    std::unique_ptr<WorkerPool> pool_; // destroyed first: joins before the futures go
};

std::vector<std::uint8_t> write(GifDocument& doc) {
    MemoryStream s;
    doc.saveToStream(s); // "Unsupported GIF version" when no frame was added
    return std::move(s.data());
}

} // namespace

int ParseDelayText(const QString& text) {
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? v : kDefaultDelay;
}

bool GifDelayValid(int delayMs) { return delayMs >= kMinGifDelay && delayMs <= kMaxGifDelay; }

std::uint16_t DelayHundredths(int delayMs) { return std::uint16_t(delayMs / 10); }

Raster ReduceCanvas(const Raster& canvas) { return ReduceAnimationFrame(canvas); }

std::vector<std::uint8_t> BuildAnimatedGif(const Workspace& workspace, const std::vector<FrameEntry>& entries,
                                           const CanvasParams& params, const GifSaveOptions& options,
                                           const GifSaveHooks& hooks) {
    if (options.optimize) return BuildOptimizedGif(workspace, entries, params, options, hooks);
    const std::unique_ptr<GifDocument> doc = NewAnimationDocument();
    {
        FrameCollector collector(options, *doc, hooks.whileWaiting);
        const int count = int(entries.size());
        Raster canvas(params.width, params.height, PixelFormat::Bgr24);
        for (int step = 0; step < count; ++step) {
            const int i = options.backward ? count - 1 - step : step;
            if (hooks.beforeEntry) hooks.beforeEntry();
            if (ComposeEntry(workspace, entries[std::size_t(i)], params, canvas)) collector.add(canvas);
            if (hooks.progress) hooks.progress(options.backward ? count - i - 1 : i);
        }
        collector.finish();
    }
    return write(*doc);
}

std::vector<std::uint8_t> EncodeAnimatedGif(const std::vector<Raster>& canvases, const GifSaveOptions& options) {
    if (options.optimize) return EncodeOptimizedGif(canvases, options);
    const std::unique_ptr<GifDocument> doc = NewAnimationDocument();
    {
        FrameCollector collector(options, *doc);
        for (const Raster& c : canvases) collector.add(c);
        collector.finish();
    }
    return write(*doc);
}

} // namespace kv
