// AVI export of the frame list and of a folder: composition, the delay rule and the
// export driver (frames composed ahead on a worker pool, encoded in order on a thread of
// their own while the caller's thread keeps its window responsive).
#include "composer/avi_export.h"

#include "composer/composition.h"
#include "core/errors.h"
#include "core/file_ops.h"
#include "core/worker_pool.h"
#include "core/workspace.h"
#include "formats/picture_loader.h"
#include "video/avi_writer.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <chrono>
#include <deque>
#include <exception>
#include <future>
#include <thread>

namespace kv {

QString AviDelayWarning() {
    return QStringLiteral("The frame delay should be 40...1000 millisecond.\r\nPut the correct value.");
}

bool AviDelayValid(int delayMs) { return delayMs >= kMinAviDelay && delayMs <= kMaxAviDelay; }

int AviFramesPerSecond(int delayMs) { return delayMs > 0 ? 1000 / delayMs : 0; }

QString FileSizeText(std::uint64_t bytes) {
    if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" bytes");
    return QString::number(bytes / 1024) + QStringLiteral(" Kb");
}

void ComposeAviFrame(const Raster* picture, int width, int height, Rgb background, Raster& canvas) {
    static const Raster kNothing;
    ComposePicture(picture ? *picture : kNothing, 0, 0, CanvasParams{width, height, background, false}, canvas);
}

ListAviFrames::ListAviFrames(const Workspace& workspace, std::vector<FrameEntry> entries, int width, int height,
                             Rgb background, bool backward)
    : files_(std::make_unique<WorkspaceFrames>(workspace)), frames_(*files_), entries_(std::move(entries)), width_(width),
      height_(height), background_(background), backward_(backward) {}

// Reading a frame file renames it for the while: two readers of one file at once (two
// entries of one frame, or the window's preview) would each miss it now and then, so
// frame files are composed one at a time; pictures in memory on any thread.
ListAviFrames::ListAviFrames(const FrameSource& frames, std::vector<FrameEntry> entries, int width, int height,
                             Rgb background, bool backward)
    : frames_(frames), entries_(std::move(entries)), width_(width), height_(height), background_(background),
      backward_(backward) {}

void ListAviFrames::compose(int k, Raster& canvas) const {
    const int i = backward_ ? count() - 1 - k : k;
    const std::shared_ptr<const Raster> picture = frames_.picture(entries_.at(std::size_t(i)).number);
    ComposeAviFrame(picture.get(), width_, height_, background_, canvas);
}

FolderAviFrames::FolderAviFrames(std::vector<std::filesystem::path> files, int width, int height, Rgb background)
    : files_(std::move(files)), width_(width), height_(height), background_(background) {}

void FolderAviFrames::compose(int k, Raster& canvas) const {
    const std::filesystem::path& path = files_.at(std::size_t(k));
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        ComposeAviFrame(nullptr, width_, height_, background_, canvas);
        return;
    }
    PictureLoader loader; // one per frame: composition runs on several threads
    Raster picture;
    if (!loader.loadFromFile(path, picture)) picture = Raster();
    ComposeAviFrame(&picture, width_, height_, background_, canvas);
}

namespace {

// Raised inside the atomic save to leave it without keeping the temporary file.
struct ExportCancelled {};

// Composes frames k = 1 .. count - 1 ahead of the encoder, at most `window` at a time.
class ComposeAhead {
public:
    ComposeAhead(const AviFrameSource& frames, int threads) : frames_(frames), pool_(frames.concurrent() ? threads : 1) {}
    ~ComposeAhead() {
        // The jobs read frames_: none may outlive this.
        for (auto& f : pending_) WorkerPool::wait(f);
    }

    // Frame k, composed here when there is no pool.
    Raster next(int k) {
        if (!pool_) {
            Raster canvas;
            frames_.compose(k, canvas);
            return canvas;
        }
        while (submitted_ < frames_.count() && submitted_ < k + 2 * pool_.threads()) {
            const int j = submitted_++;
            pending_.push_back(pool_->submit([this, j] {
                Raster canvas;
                frames_.compose(j, canvas);
                return canvas;
            }));
        }
        std::future<Raster> front = std::move(pending_.front());
        pending_.pop_front();
        WorkerPool::wait(front);
        return front.get();
    }

    void startAt(int k) { submitted_ = k; }

private:
    const AviFrameSource& frames_;
    JobPool pool_;
    std::deque<std::future<Raster>> pending_;
    int submitted_ = 0;
};

// Waits for a job however the scope that started it is left (the job reads its locals);
// `release` first lets a job blocked on the scope end.
class WaitOnExit {
public:
    explicit WaitOnExit(std::future<void>& job, std::function<void()> release = {})
        : job_(job), release_(std::move(release)) {}
    ~WaitOnExit() {
        if (!job_.valid()) return;
        if (release_) release_();
        WorkerPool::wait(job_);
    }
    WaitOnExit(const WaitOnExit&) = delete;
    WaitOnExit& operator=(const WaitOnExit&) = delete;

private:
    std::future<void>& job_;
    std::function<void()> release_;
};

// Frames composed on one thread handed in order to the encoder on another, at most
// kCapacity waiting.
class Handoff {
public:
    static constexpr std::size_t kCapacity = 2;

    // False when full after a short wait (the caller keeps its window alive, then retries).
    bool put(Raster& frame) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::milliseconds(15), [&] { return queue_.size() < kCapacity; }))
            return false;
        queue_.push_back(std::move(frame));
        changed_.notify_all();
        return true;
    }
    // The next frame; raises ExportCancelled once the producer has given up.
    Raster take() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return !queue_.empty() || abandoned_; });
        if (queue_.empty()) throw ExportCancelled{};
        Raster frame = std::move(queue_.front());
        queue_.pop_front();
        changed_.notify_all();
        return frame;
    }
    void abandon() {
        std::lock_guard<std::mutex> lock(mutex_);
        abandoned_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Raster> queue_;
    bool abandoned_ = false;
};

} // namespace

AviExportResult ExportAvi(const std::filesystem::path& target, const AviFrameSource& frames, int delayMs,
                          const AviExportHooks& hooks, int threads) {
    if (!AviDelayValid(delayMs)) throw KelvoraError(AviDelayWarning().toStdString());
    if (frames.count() <= 0) return AviExportResult::NothingToWrite;
    bool created = false;
    try {
        SaveFileAtomically(target, [&](const std::filesystem::path& temp) {
            created = true;
            if (WriteAviFile(temp, frames, delayMs, hooks, threads) == AviExportResult::Cancelled)
                throw ExportCancelled{};
        });
    } catch (const ExportCancelled&) {
        return AviExportResult::Cancelled;
    } catch (const WriteError&) {
        // The temporary file beside the target could not be made: the folder is not writable.
        if (!created) throw WriteError("unable to create AVI file");
        throw;
    }
    return AviExportResult::Written;
}

AviExportResult WriteAviFile(const std::filesystem::path& temp, const AviFrameSource& frames, int delayMs,
                             const AviExportHooks& hooks, int threads) {
    if (!AviDelayValid(delayMs)) throw KelvoraError(AviDelayWarning().toStdString());
    const int count = frames.count();
    if (count <= 0) return AviExportResult::NothingToWrite;
    try {
        {
            AviWriter writer(temp);
            Raster first;
            frames.compose(0, first);
            std::optional<AviCompressorChoice> choice;
            if (hooks.chooseCompressor) choice = hooks.chooseCompressor();
            else choice = AviCompressorChoice{AviCompressors().front().id, kDefaultAviQuality};
            if (!choice) throw ExportCancelled{};
            AviStreamFormat format;
            format.width = first.width();
            format.height = first.height();
            format.framesPerSecond = AviFramesPerSecond(delayMs);
            format.compressor = choice->id;
            format.quality = choice->quality;
            writer.begin(format);

            std::atomic<int> written{0};
            if (!hooks.whileWaiting) {
                // No window to keep alive: encode here, composing ahead on the workers.
                ComposeAhead ahead(frames, threads);
                ahead.startAt(1);
                writer.writeFrame(first);
                for (int k = 1; k < count; ++k) {
                    writer.writeFrame(ahead.next(k));
                    if (hooks.progress) hooks.progress(k + 1);
                }
                writer.finish();
            } else if (frames.concurrent()) {
                // The encoder and the composing workers run apart from the window's thread.
                std::future<void> done = WorkerPool::shared().submit([&] {
                    ComposeAhead ahead(frames, threads);
                    ahead.startAt(1);
                    writer.writeFrame(first);
                    written = 1;
                    for (int k = 1; k < count; ++k) {
                        writer.writeFrame(ahead.next(k));
                        written = k + 1;
                    }
                    writer.finish();
                });
                WaitOnExit joined(done);
                int shown = -1;
                do {
                    if (hooks.progress && written != shown) hooks.progress(shown = written);
                    hooks.whileWaiting();
                } while (done.wait_for(std::chrono::milliseconds(15)) != std::future_status::ready);
                done.get();
            } else {
                // Frames whose files the window may read as well are composed on the window's
                // thread, between its messages; only the encoding runs apart.
                Handoff handoff;
                std::future<void> done = WorkerPool::shared().submit([&] {
                    writer.writeFrame(first);
                    written = 1;
                    for (int k = 1; k < count; ++k) {
                        writer.writeFrame(handoff.take());
                        written = k + 1;
                    }
                    writer.finish();
                });
                WaitOnExit joined(done, [&] { handoff.abandon(); });
                int shown = -1;
                auto pump = [&] {
                    if (hooks.progress && written != shown) hooks.progress(shown = written);
                    hooks.whileWaiting();
                };
                // Before the last frame is handed over the encoder ends only by an error,
                // which get() raises here; after it, it may simply have finished.
                auto encoderFailed = [&] {
                    if (done.wait_for(std::chrono::seconds(0)) == std::future_status::ready) done.get();
                };
                try {
                    for (int k = 1; k < count; ++k) {
                        Raster canvas;
                        frames.compose(k, canvas);
                        while (!handoff.put(canvas)) {
                            encoderFailed();
                            pump();
                        }
                        pump(); // once per frame, as long commands do
                        encoderFailed();
                    }
                } catch (...) {
                    handoff.abandon();
                    if (done.valid()) WorkerPool::wait(done);
                    throw;
                }
                if (done.valid()) {
                    while (done.wait_for(std::chrono::milliseconds(15)) != std::future_status::ready) pump();
                    done.get();
                }
            }
            if (hooks.progress) hooks.progress(count);
        }
    } catch (const ExportCancelled&) {
        return AviExportResult::Cancelled;
    }
    return AviExportResult::Written;
}

} // namespace kv
