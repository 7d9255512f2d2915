// AVI export of the frame list and of a folder: composition, the delay rule and the
// export driver (frames composed ahead on a worker pool, encoded in order on a thread of
// their own while the caller's thread keeps its window responsive).
#include "composer/avi_export.h"

#include "composer/composition.h"
#include "composer/worker_pool.h"
#include "core/errors.h"
#include "core/file_ops.h"
#include "core/workspace.h"
#include "formats/picture_loader.h"
#include "video/avi_writer.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <exception>
#include <future>
#include <set>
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
    : workspace_(workspace), entries_(std::move(entries)), width_(width), height_(height), background_(background),
      backward_(backward) {}

void ListAviFrames::compose(int k, Raster& canvas) const {
    const int i = backward_ ? count() - 1 - k : k;
    const std::optional<Raster> picture = ReadAnimationFrame(workspace_, entries_.at(std::size_t(i)).number);
    ComposeAviFrame(picture ? &*picture : nullptr, width_, height_, background_, canvas);
}

bool ListAviFrames::concurrent() const {
    // Reading a frame file renames it for the while; the same file twice at once would fail.
    std::set<int> numbers;
    for (const FrameEntry& e : entries_)
        if (!numbers.insert(e.number).second) return false;
    return true;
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
    ComposeAhead(const AviFrameSource& frames, int threads)
        : frames_(frames), threads_(frames.concurrent() ? WorkerPool::threadCount(threads) : 1) {
        if (threads_ > 1) pool_ = std::make_unique<WorkerPool>(threads_);
    }
    ~ComposeAhead() {
        // The pool joins first; futures left unread then hold finished jobs only.
        pool_.reset();
    }

    // Frame k, composed here when there is no pool.
    Raster next(int k) {
        if (!pool_) {
            Raster canvas;
            frames_.compose(k, canvas);
            return canvas;
        }
        while (submitted_ < frames_.count() && submitted_ < k + 2 * threads_) {
            const int j = submitted_++;
            pending_.push_back(pool_->submit([this, j] {
                Raster canvas;
                frames_.compose(j, canvas);
                return canvas;
            }));
        }
        Raster canvas = pending_.front().get();
        pending_.pop_front();
        return canvas;
    }

    void startAt(int k) { submitted_ = k; }

private:
    const AviFrameSource& frames_;
    int threads_;
    std::unique_ptr<WorkerPool> pool_;
    std::deque<std::future<Raster>> pending_;
    int submitted_ = 0;
};

} // namespace

AviExportResult ExportAvi(const std::filesystem::path& target, const AviFrameSource& frames, int delayMs,
                          const AviExportHooks& hooks, int threads) {
    if (!AviDelayValid(delayMs)) throw KelvoraError(AviDelayWarning().toStdString());
    const int count = frames.count();
    if (count <= 0) return AviExportResult::NothingToWrite;
    bool created = false;
    try {
        SaveFileAtomically(target, [&](const std::filesystem::path& temp) {
            created = true;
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
            auto encode = [&] {
                ComposeAhead ahead(frames, threads);
                ahead.startAt(1);
                writer.writeFrame(first);
                first = Raster();
                written = 1;
                for (int k = 1; k < count; ++k) {
                    writer.writeFrame(ahead.next(k));
                    written = k + 1;
                    if (!hooks.whileWaiting && hooks.progress) hooks.progress(k + 1);
                }
                writer.finish();
            };
            if (!hooks.whileWaiting) {
                encode();
            } else {
                std::future<void> done = std::async(std::launch::async, encode);
                int shown = -1;
                while (done.wait_for(std::chrono::milliseconds(15)) != std::future_status::ready) {
                    if (hooks.progress && written != shown) hooks.progress(shown = written);
                    hooks.whileWaiting();
                }
                done.get();
            }
            if (hooks.progress) hooks.progress(count);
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

} // namespace kv
