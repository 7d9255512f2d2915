// Save GIF's engine. The main thread reads and composes the frames in visiting order
// (it also runs the once-per-frame hooks); each worker turns a canvas into a finished
// GIF image (colour reduction, then LZW compression: PrepareAnimationFrame) while the
// next ones are composed; the images join the document in order. Every step is a pure
// function of its frame, so the file does not depend on the number of workers.
#include "composer/gif_save.h"

#include "core/errors.h"
#include "core/limits.h"

#include "composer/gif_optimize.h"
#include "composer/gif_streamed_document.h"
#include "core/stream.h"
#include "core/worker_pool.h"
#include "core/workspace.h"
#include "gif/gif_animation.h"
#include "gif/gif_exception.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <mutex>
#include <thread>

namespace kv {

namespace {

// Feeds composed frames to the pool (or prepares them inline with one thread), keeping a
// bounded number in flight, and adds the prepared images to the document in submission
// order. It owns a ring of canvases, one per frame in flight plus the one being composed,
// so no frame is copied or allocated on its way to a worker.
class FrameCollector {
public:
    // `idle` runs on the calling thread while it waits for the workers.
    FrameCollector(const GifSaveOptions& options, GifDocument& doc, std::function<void()> idle = {})
        : options_(options), doc_(doc), idle_(std::move(idle)), pool_(options.threads) {}
    ~FrameCollector() {
        // A failing save still waits for the jobs that use its canvases.
        for (Pending& p : pending_)
            if (p.image.valid()) WorkerPool::wait(p.image);
    }

    // A canvas of the ring that no job uses, to compose the next frame into; its content
    // is whatever an earlier frame left.
    Raster& canvas() {
        while (spare_.empty()) {
            if (pending_.size() < maxInFlight()) spare_.push_back(std::make_unique<Raster>());
            else takeOldest();
        }
        return *spare_.back();
    }
    // Hands over the canvas canvas() returned last, now composed.
    void submitCanvas() {
        std::unique_ptr<Raster> c = std::move(spare_.back());
        spare_.pop_back();
        const Raster& frame = *c;
        submit(frame, std::move(c));
    }
    // Hands over a frame the caller keeps alive and unchanged until finish().
    void submit(const Raster& frame) { submit(frame, nullptr); }

    void finish() {
        while (!pending_.empty()) takeOldest();
    }
    // Runs on the calling thread after each frame joined the document.
    void onAdded(std::function<void()> added) { added_ = std::move(added); }

private:
    struct Pending {
        const Raster* frame;                      // what the job reads
        std::unique_ptr<Raster> canvas;           // the ring canvas holding it, if any
        std::future<std::unique_ptr<GifFrame>> image;
    };

    std::size_t maxInFlight() const { return std::size_t(2 * pool_.threads()); }

    void submit(const Raster& frame, std::unique_ptr<Raster> canvas) {
        if (!pool_) {
            add(frame, PrepareAnimationFrame(doc_, frame));
            if (canvas) spare_.push_back(std::move(canvas));
            return;
        }
        while (pending_.size() >= maxInFlight()) takeOldest();
        GifDocument& doc = doc_;
        std::future<std::unique_ptr<GifFrame>> image =
            pool_->submit([&doc, f = &frame] { return PrepareAnimationFrame(doc, *f); });
        pending_.push_back(Pending{&frame, std::move(canvas), std::move(image)});
    }

    // The one place frames join the document, in submission order.
    void add(const Raster& frame, std::unique_ptr<GifFrame> image) {
        const std::uint16_t delay = options_.delayOf(framesAdded_++);
        if (image) AddPreparedAnimationFrame(doc_, std::move(image), delay);
        else AddAnimationFrame(doc_, frame, delay); // compressed when saved
        if (added_) added_();
    }

    void takeOldest() {
        Pending p = std::move(pending_.front());
        pending_.pop_front();
        WorkerPool::wait(p.image, idle_);
        add(*p.frame, p.image.get());
        if (p.canvas) spare_.push_back(std::move(p.canvas));
    }

    GifSaveOptions options_;
    GifDocument& doc_;
    std::function<void()> idle_;
    std::function<void()> added_;
    JobPool pool_;
    std::size_t framesAdded_ = 0; // frames in the document so far
    std::deque<Pending> pending_;
    std::vector<std::unique_ptr<Raster>> spare_; // ring canvases no job uses
};

// Pictures from a producer running on a thread of its own, through a queue of at most
// `capacity` pictures: the producer waits while it is full.
class PictureFeed {
public:
    PictureFeed(const PictureProducer& producer, std::size_t capacity, std::function<void()> idle)
        : capacity_(capacity), idle_(std::move(idle)), thread_([this, &producer] { run(producer); }) {}
    ~PictureFeed() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        space_.notify_all();
        thread_.join();
    }
    PictureFeed(const PictureFeed&) = delete;
    PictureFeed& operator=(const PictureFeed&) = delete;

    // The next picture; false after the last. Raises what stopped the producer, once the
    // pictures it gave before have been taken.
    bool pop(Raster& picture) {
        std::unique_lock<std::mutex> lock(mutex_);
        const auto ready = [&] { return !queue_.empty() || done_; };
        if (idle_) {
            while (!ready_.wait_for(lock, std::chrono::milliseconds(15), ready)) {
                lock.unlock();
                idle_();
                lock.lock();
            }
        } else {
            ready_.wait(lock, ready);
        }
        if (queue_.empty()) {
            if (failure_) std::rethrow_exception(failure_);
            return false;
        }
        picture = std::move(queue_.front());
        queue_.pop_front();
        space_.notify_all();
        return true;
    }

private:
    void run(const PictureProducer& producer) {
        std::exception_ptr failure;
        try {
            producer([this](Raster&& picture) {
                std::unique_lock<std::mutex> lock(mutex_);
                space_.wait(lock, [&] { return stopping_ || queue_.size() < capacity_; });
                if (stopping_) return false;
                queue_.push_back(std::move(picture));
                ready_.notify_all();
                return true;
            });
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(mutex_);
        failure_ = failure;
        done_ = true;
        ready_.notify_all();
    }

    const std::size_t capacity_;
    std::function<void()> idle_;
    std::mutex mutex_;
    std::condition_variable ready_; // a picture or the end, for the consumer
    std::condition_variable space_; // room in the queue or stopping, for the producer
    std::deque<Raster> queue_;
    bool done_ = false;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::thread thread_; // last: starts once the rest is ready
};

// Composes an entry into a canvas; false when it has no picture.
using EntryComposer = std::function<bool(const FrameEntry& entry, Raster& canvas)>;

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

namespace {

std::vector<std::uint8_t> BuildPlainGif(const EntryComposer& compose, const std::vector<FrameEntry>& entries,
                                        const CanvasParams& params, const GifSaveOptions& options,
                                        const GifSaveHooks& hooks) {
    const std::unique_ptr<GifDocument> doc = NewAnimationDocument();
    {
        FrameCollector collector(options, *doc, hooks.whileWaiting);
        const int count = int(entries.size());
        // A stretched picture of no pixels leaves the canvas as the frame before left it,
        // so stretching composes on one canvas of its own, copied into the ring.
        Raster stretchCanvas;
        if (params.stretch) stretchCanvas = Raster(params.width, params.height, PixelFormat::Bgr24);
        for (int step = 0; step < count; ++step) {
            const int i = options.backward ? count - 1 - step : step;
            if (hooks.beforeEntry) hooks.beforeEntry();
            const FrameEntry& entry = entries[std::size_t(i)];
            if (params.stretch) {
                if (compose(entry, stretchCanvas)) {
                    collector.canvas() = stretchCanvas;
                    collector.submitCanvas();
                }
            } else if (compose(entry, collector.canvas())) {
                collector.submitCanvas();
            }
            if (hooks.progress) hooks.progress(options.backward ? count - i - 1 : i);
        }
        collector.finish();
    }
    return write(*doc);
}

void CheckGifImageCount(std::size_t count) {
    // As many images as Import GIF reads back: a larger file could not be opened again.
    if (count > std::size_t(kMaxGifImages))
        throw ArgumentError("A GIF holds at most " + std::to_string(kMaxGifImages) + " images; the animation list has " +
                            std::to_string(count) + ".");
}

} // namespace

std::vector<std::uint8_t> BuildAnimatedGif(const FrameSource& frames, const std::vector<FrameEntry>& entries,
                                           const CanvasParams& params, const GifSaveOptions& options,
                                           const GifSaveHooks& hooks) {
    CheckGifImageCount(entries.size());
    if (options.optimize) return BuildOptimizedGif(frames, entries, params, options, hooks, OptimizeSettingsFor(options));
    return BuildPlainGif([&](const FrameEntry& e, Raster& canvas) { return ComposeEntry(frames, e, params, canvas); },
                         entries, params, options, hooks);
}

std::vector<std::uint8_t> BuildAnimatedGif(const Workspace& workspace, const std::vector<FrameEntry>& entries,
                                           const CanvasParams& params, const GifSaveOptions& options,
                                           const GifSaveHooks& hooks) {
    CheckGifImageCount(entries.size());
    if (options.optimize)
        return BuildOptimizedGif(workspace, entries, params, options, hooks, OptimizeSettingsFor(options));
    return BuildPlainGif([&](const FrameEntry& e, Raster& canvas) { return ComposeEntry(workspace, e, params, canvas); },
                         entries, params, options, hooks);
}

void SaveAnimatedGifFrom(const PictureProducer& producer, const CanvasParams& params, const GifSaveOptions& options,
                         Stream& out, const GifSaveHooks& hooks) {
    // Two pictures waiting are enough to keep the workers fed between decoder bursts.
    PictureFeed feed(producer, 2, hooks.whileWaiting);
    if (options.optimize) {
        Raster picture;
        SaveOptimizedGifFrom(
            [&](Raster& canvas) {
                if (!feed.pop(picture)) return false;
                ComposeOwnedPicture(std::move(picture), 0, 0, params, canvas);
                return true;
            },
            options, out, hooks, OptimizeSettingsFor(options));
        return;
    }
    const std::unique_ptr<GifDocument> doc = NewAnimationDocument();
    StreamedDocument streamed(*doc, out);
    {
        FrameCollector collector(options, *doc, hooks.whileWaiting);
        collector.onAdded([&] { streamed.writeNew(); });
        Raster stretchCanvas;
        if (params.stretch) stretchCanvas = Raster(params.width, params.height, PixelFormat::Bgr24);
        Raster picture;
        for (int i = 0; feed.pop(picture); ++i) {
            if (params.stretch) {
                ComposeOwnedPicture(std::move(picture), 0, 0, params, stretchCanvas);
                collector.canvas() = stretchCanvas;
            } else {
                ComposeOwnedPicture(std::move(picture), 0, 0, params, collector.canvas());
            }
            collector.submitCanvas();
            if (hooks.progress) hooks.progress(i);
        }
        collector.finish();
    }
    streamed.finish();
}

std::vector<std::uint8_t> EncodeAnimatedGif(const std::vector<Raster>& canvases, const GifSaveOptions& options) {
    if (options.optimize) return EncodeOptimizedGif(canvases, options, OptimizeSettingsFor(options));
    const std::unique_ptr<GifDocument> doc = NewAnimationDocument();
    {
        FrameCollector collector(options, *doc);
        for (const Raster& c : canvases) collector.submit(c);
        collector.finish();
    }
    return write(*doc);
}

} // namespace kv
