// The optimised Save GIF and the size estimate. The main thread composes the canvases and
// finds what each one changes (cheap, and it has to follow the frame order); the colour
// reduction of each changed region runs on the worker pool, the regions join the GIF
// document in order, and the image data is compressed image by image on the workers.
// Every step is a pure function of its inputs, so the file does not depend on the number
// of workers.
#include "composer/gif_optimize.h"

#include "composer/gif_shared_table.h"
#include "composer/gif_streamed_document.h"
#include "core/worker_pool.h"

#include "core/errors.h"
#include "core/stream.h"
#include "core/workspace.h"
#include "gif/gif_animation.h"
#include "gif/gif_exception.h"
#include "gif/lossy_lzw.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>

namespace kv {

namespace {

constexpr std::uint32_t kMaxDelay = 0xFFFF; // hundredths a graphic control extension holds
constexpr std::uint64_t kHeaderBytes = 13;   // signature, version, logical screen descriptor
constexpr std::uint64_t kLoopBytes = 19;     // NETSCAPE2.0 extension
constexpr std::uint64_t kTrailerBytes = 1;
constexpr std::uint64_t kControlBytes = 8;   // graphic control extension

// The squared RGB distance is what PSNR counts: a pixel left unsent costs exactly that.
inline bool Differs(const std::uint8_t* p, const std::uint8_t* q, int tolerance) {
    const int a = p[0] - q[0], b = p[1] - q[1], c = p[2] - q[2];
    return a * a + b * b + c * c > tolerance;
}

// The first frame is what every later one builds on, and the one picture a sample of its
// pixels can miss most of (thin text on a still desktop): its palette sees every pixel.
StoredFrame ReduceRegion(const ChangedRegion& region, QualityReductionOptions options, bool first) {
    if (first) options.histogramStep = 1;
    StoredFrame f;
    f.left = region.left;
    f.top = region.top;
    f.picture = ReduceForQuality(region.rgba.data(), region.width, region.height, options);
    return f;
}

// The region with its own colours when at most 255 opaque ones (an entry left for the
// holes, the last one); nothing when it has more.
std::optional<IndexedPicture> ExactColours(const ChangedRegion& region) {
    constexpr std::size_t kMaxExact = 255;
    std::vector<std::uint32_t> keys;
    keys.reserve(kMaxExact + 1);
    const std::size_t n = region.rgba.size() / 4;
    std::uint32_t last = 0xFFFFFFFFu;
    bool holes = false;
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint8_t* px = &region.rgba[k * 4];
        if (px[3] == 0) {
            holes = true;
            continue;
        }
        const std::uint32_t key = std::uint32_t(px[0]) << 16 | std::uint32_t(px[1]) << 8 | px[2];
        if (key == last || std::find(keys.begin(), keys.end(), key) != keys.end()) {
            last = key;
            continue;
        }
        if (keys.size() == kMaxExact) return std::nullopt;
        keys.push_back(key);
        last = key;
    }
    std::sort(keys.begin(), keys.end());
    IndexedPicture out;
    out.width = region.width;
    out.height = region.height;
    out.indices.resize(n);
    for (std::uint32_t key : keys) out.palette.push_back(MakeRgb(key >> 16, (key >> 8) & 0xFF, key & 0xFF));
    if (holes || keys.empty()) {
        out.transparentIndex = int(out.palette.size());
        out.palette.push_back(kBlack);
    }
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint8_t* px = &region.rgba[k * 4];
        if (px[3] == 0) {
            out.indices[k] = std::uint8_t(out.transparentIndex);
            continue;
        }
        const std::uint32_t key = std::uint32_t(px[0]) << 16 | std::uint32_t(px[1]) << 8 | px[2];
        out.indices[k] = std::uint8_t(std::lower_bound(keys.begin(), keys.end(), key) - keys.begin());
    }
    return out;
}

// A one-pixel frame that shows nothing new: carries the rest of a delay too long for one
// graphic control extension.
StoredFrame HoldFrame() {
    StoredFrame f;
    f.picture.width = f.picture.height = 1;
    f.picture.indices = {0};
    f.picture.palette = {kBlack};
    f.picture.transparentIndex = 0;
    return f;
}

// Bytes one stored frame adds to a file: its control extension, descriptor, colour table
// and image data.
std::uint64_t StoredFrameBytes(const StoredFrame& frame) {
    GifDocument doc;
    AddStoredFrame(doc, frame, 0);
    doc[0].extensions.clear();
    doc[0].graphicControlExtension = nullptr;
    MemoryStream s;
    doc.saveToStream(s);
    return std::uint64_t(s.data().size()) - kHeaderBytes - kTrailerBytes + kControlBytes;
}

// The frame with every hole whose colour (behind alpha 0) is exactly a palette colour
// filled with that entry; nothing when fewer than half of the holes could be filled (grainy video, where
// it rarely pays). It shows each such pixel exactly, so it is never further from the
// source; whether it compresses better depends on the picture.
std::optional<StoredFrame> FillExactHoles(const StoredFrame& frame, const ChangedRegion& region) {
    const IndexedPicture& p = frame.picture;
    if (p.transparentIndex < 0) return std::nullopt;
    std::vector<std::pair<Rgb, int>> byColour;
    for (int i = 0; i < int(p.palette.size()); ++i)
        if (i != p.transparentIndex) byColour.emplace_back(p.palette[std::size_t(i)], i);
    std::sort(byColour.begin(), byColour.end());
    // Most holes of grainy video match no palette colour: a set of colour hashes answers
    // that before the search.
    std::vector<bool> maybe(1 << 16);
    const auto hash = [](Rgb c) { return std::size_t((c * 2654435761u) >> 16); };
    for (const auto& e : byColour) maybe[hash(e.first)] = true;
    const auto entryOf = [&](std::size_t k) {
        const std::uint8_t* px = &region.rgba[k * 4];
        if (px[3] != 0) return -1;
        const Rgb c = MakeRgb(px[0], px[1], px[2]);
        if (!maybe[hash(c)]) return -1;
        const auto it = std::lower_bound(byColour.begin(), byColour.end(), std::make_pair(c, -1));
        return it == byColour.end() || it->first != c ? -1 : it->second;
    };
    const std::vector<std::uint8_t>& indices = p.indices;
    const std::size_t holes = std::size_t(std::count(indices.begin(), indices.end(), std::uint8_t(p.transparentIndex)));
    // Filled only when at least half of the holes can be: stop once they cannot.
    std::size_t seen = 0, fillable = 0;
    for (std::size_t k = 0; k < indices.size(); ++k) {
        if (indices[k] != p.transparentIndex) continue;
        if (2 * (fillable + holes - seen) < holes) return std::nullopt;
        ++seen;
        fillable += entryOf(k) >= 0;
    }
    // The transparent entry stays even when nothing uses it: a later frame without one
    // would read differently in viewers that dispose of it to the background.
    if (fillable == 0 || 2 * fillable < holes) return std::nullopt;
    StoredFrame filled = frame;
    for (std::size_t k = 0; k < indices.size(); ++k)
        if (indices[k] == p.transparentIndex)
            if (const int e = entryOf(k); e >= 0) filled.picture.indices[k] = std::uint8_t(e);
    return filled;
}

// A changed region as it is stored: reduced, its indices bent towards longer LZW strings
// when lossy, and with its holes filled where that makes the frame smaller.
StoredFrame StoreRegion(const ChangedRegion& region, const GifOptimizeSettings& settings, bool first) {
    std::optional<IndexedPicture> exact;
    if (settings.exactColours) exact = ExactColours(region);
    StoredFrame frame;
    if (exact) {
        frame.left = region.left;
        frame.top = region.top;
        frame.picture = std::move(*exact);
    } else {
        frame = ReduceRegion(region, settings.reduction, first);
    }
    if (settings.lossy > 0) {
        IndexedPicture& p = frame.picture;
        ApplyLossyLzw(p.indices.data(), p.width, p.height, p.palette, p.transparentIndex,
                      TableBits(int(p.palette.size())), settings.lossy);
    }
    if (std::optional<StoredFrame> filled = FillExactHoles(frame, region))
        if (StoredFrameBytes(*filled) < StoredFrameBytes(frame)) return std::move(*filled);
    return frame;
}

// A later frame whose colours all lie within `tolerance` (squared RGB distance) of the
// first frame's colours takes the nearest of them: its table becomes a part of the first
// frame's, which the global table can then hold.
void SnapToTable(IndexedPicture& p, const IndexedPicture& base, int tolerance) {
    std::vector<Rgb> snapped = p.palette;
    for (int i = 0; i < int(p.palette.size()); ++i) {
        if (i == p.transparentIndex) continue;
        const Rgb c = p.palette[std::size_t(i)];
        int best = -1, bestDistance = 0;
        for (int j = 0; j < int(base.palette.size()); ++j) {
            if (j == base.transparentIndex) continue;
            const Rgb g = base.palette[std::size_t(j)];
            const int r = RedOf(c) - RedOf(g), gr = GreenOf(c) - GreenOf(g), b = BlueOf(c) - BlueOf(g);
            const int d = r * r + gr * gr + b * b;
            if (best < 0 || d < bestDistance) best = j, bestDistance = d;
        }
        if (best < 0 || bestDistance > tolerance) return;
        snapped[std::size_t(i)] = base.palette[std::size_t(best)];
    }
    if (snapped == p.palette) return;
    // Entries that became one colour become one entry.
    std::vector<Rgb> joined;
    std::vector<std::uint8_t> to(p.palette.size());
    int hole = -1; // the transparent entry's place in `joined`: never shared
    for (std::size_t i = 0; i < snapped.size(); ++i) {
        std::size_t j = 0;
        if (int(i) == p.transparentIndex) {
            j = joined.size();
            hole = int(j);
        } else {
            while (j < joined.size() && (int(j) == hole || joined[j] != snapped[i])) ++j;
        }
        to[i] = std::uint8_t(j);
        if (j == joined.size()) joined.push_back(snapped[i]);
    }
    for (std::uint8_t& v : p.indices) v = to[v];
    if (p.transparentIndex >= 0) p.transparentIndex = to[std::size_t(p.transparentIndex)];
    p.palette = std::move(joined);
}

void SnapToFirstTable(std::vector<StoredFrame>& frames, int tolerance) {
    if (tolerance <= 0) return;
    for (std::size_t k = 1; k < frames.size(); ++k) SnapToTable(frames[k].picture, frames[0].picture, tolerance);
}

// Feeds canvases through the change finder to the pool, keeping a bounded number of
// reductions in flight, and writes each stored frame to `out` once its delay is known
// (StreamedOptimizedGif): only the frames in flight and the few held for the global table
// are in memory.
class OptimizedCollector {
public:
    OptimizedCollector(const GifSaveOptions& options, const GifOptimizeSettings& settings, Stream& out,
                       std::function<void()> idle = {})
        : options_(options), settings_(settings), finder_(settings.changeTolerance), idle_(std::move(idle)),
          pool_(options.threads), writer_(out, pool_.get(), pool_.threads(), idle_, AddStoredFrame) {}
    ~OptimizedCollector() {
        for (auto& f : pending_)
            if (f.valid()) WorkerPool::wait(f);
    }

    void add(const Raster& canvas) {
        if (canvas.empty()) return; // an empty canvas (global size 0) has nothing to show
        const std::uint16_t delay = options_.delayOf(composed_++);
        std::optional<ChangedRegion> region = finder_.next(canvas);
        if (!region) {
            // Nothing new: the frame shown before stays for this frame's time too.
            std::uint32_t& last = delays_.back();
            if (last + delay <= kMaxDelay) {
                last += delay;
                return;
            }
            delays_.push_back(delay);
            enqueue([] { return HoldFrame(); });
            return;
        }
        const bool first = delays_.empty();
        delays_.push_back(delay);
        enqueue([r = std::move(*region), settings = settings_, first] { return StoreRegion(r, settings, first); });
    }

    // Writes the frames still to come, chooses the shared table and finishes the file.
    void finish() {
        while (!pending_.empty()) takeOldest();
        writeReady(true);
        // Choosing the shared table and rewriting the file take a while on a long clip:
        // off the waiting thread when it has to stay responsive.
        if (!pool_ || !idle_) {
            writer_.finish();
        } else {
            std::future<void> done = WorkerPool::shared().submit([this] { writer_.finish(); });
            WorkerPool::wait(done, idle_);
            done.get();
        }
    }

private:
    template <class Job>
    void enqueue(Job job) {
        if (!pool_) {
            ready_.push_back(job());
            writeReady(false);
            return;
        }
        while (int(pending_.size()) >= 2 * pool_.threads()) takeOldest();
        pending_.push_back(pool_->submit(std::move(job)));
    }
    void takeOldest() {
        std::future<StoredFrame> f = std::move(pending_.front());
        pending_.pop_front();
        WorkerPool::wait(f, idle_);
        ready_.push_back(f.get());
        writeReady(false);
    }
    // Hands on the ready frames whose delay is final: a frame's delay grows while the
    // canvases after it change nothing, so it is known once a later frame exists (or at
    // the end).
    void writeReady(bool all) {
        for (; !ready_.empty() && (all || written_ + 1 < delays_.size()); ++written_) {
            StoredFrame& frame = ready_.front();
            if (settings_.tableSnap > 0) {
                if (written_ == 0) {
                    firstTable_.palette = frame.picture.palette;
                    firstTable_.transparentIndex = frame.picture.transparentIndex;
                }
                else SnapToTable(frame.picture, firstTable_, settings_.tableSnap);
            }
            writer_.add(std::move(frame), std::uint16_t(delays_[written_]));
            ready_.pop_front();
        }
    }

    GifSaveOptions options_;
    GifOptimizeSettings settings_;
    FrameChangeFinder finder_;
    std::function<void()> idle_;
    JobPool pool_;
    StreamedOptimizedGif writer_;
    std::size_t composed_ = 0;            // canvases handed to add() so far
    std::size_t written_ = 0;             // frames handed to the writer
    std::deque<StoredFrame> ready_;       // in writing order, not yet handed to the writer
    std::vector<std::uint32_t> delays_;   // one per frame written (ready or pending), summed when merged
    std::deque<std::future<StoredFrame>> pending_;
    IndexedPicture firstTable_; // the first frame's table, which later frames snap to
};

} // namespace

std::optional<ChangedRegion> FrameChangeFinder::next(const Raster& source) {
    Raster converted;
    const Raster* canvas = &source;
    if (source.pixelFormat() != PixelFormat::Bgr24) {
        converted = source;
        converted.setPixelFormat(PixelFormat::Bgr24);
        canvas = &converted;
    }
    const int w = canvas->width(), h = canvas->height();
    if (w <= 0 || h <= 0) return std::nullopt;
    ChangedRegion region;
    const bool first = reference_.empty();
    if (!first && (reference_.width() != w || reference_.height() != h))
        throw KelvoraError("Frames of an animation must have one size");

    int left = w, right = -1, top = h, bottom = -1;
    if (first) {
        reference_ = *canvas;
        left = 0, right = w - 1, top = 0, bottom = h - 1;
    } else {
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* a = canvas->scanLine(y);
            const std::uint8_t* b = reference_.scanLine(y);
            int rowLeft = -1, rowRight = -1;
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* p = a + 3 * x;
                const std::uint8_t* q = b + 3 * x;
                if (Differs(p, q, tolerance_)) {
                    if (rowLeft < 0) rowLeft = x;
                    rowRight = x;
                }
            }
            if (rowLeft < 0) continue;
            left = std::min(left, rowLeft);
            right = std::max(right, rowRight);
            top = std::min(top, y);
            bottom = y;
        }
        if (right < 0) return std::nullopt;
    }
    region.left = left;
    region.top = top;
    region.width = right - left + 1;
    region.height = bottom - top + 1;
    region.rgba.resize(std::size_t(region.width) * std::size_t(region.height) * 4);
    for (int y = 0; y < region.height; ++y) {
        const std::uint8_t* p = canvas->scanLine(top + y) + 3 * left;
        std::uint8_t* q = reference_.scanLine(top + y) + 3 * left;
        std::uint8_t* out = region.rgba.data() + std::size_t(y) * std::size_t(region.width) * 4;
        for (int x = 0; x < region.width; ++x, p += 3, q += 3, out += 4) {
            const bool changed = first || Differs(p, q, tolerance_);
            out[0] = p[2];
            out[1] = p[1];
            out[2] = p[0];
            out[3] = changed ? 255 : 0;
            if (changed) std::memcpy(q, p, 3);
        }
    }
    return region;
}

GifOptimizeSettings QualitySettings(int quality) {
    const int q = std::clamp(quality, kMinGifQuality, kMaxGifQuality);
    GifOptimizeSettings s;
    // RGB distance of a change left unsent: none at 100, the default's at 80, 54 at 1.
    const double loose = (kMaxGifQuality - q) * std::sqrt(double(kDefaultChangeTolerance)) / 20.0;
    s.changeTolerance = int(loose * loose + 0.5);
    s.reduction.quality = std::min(100, q + 18);
    s.lossy = q >= 80 ? 0 : int((80 - q) * 0.6 + 0.5);
    s.exactColours = q > kDefaultGifQuality;
    // 80 keeps the bytes it has always written.
    s.tableSnap = q == kDefaultGifQuality ? 0 : std::max(s.changeTolerance, 1);
    return s;
}

GifOptimizeSettings OptimizeSettingsFor(const GifSaveOptions& options) {
    GifOptimizeSettings s = options.quality > 0 ? QualitySettings(options.quality) : GifOptimizeSettings{};
    if (options.lossy >= 0) s.lossy = options.lossy;
    return s;
}

std::vector<std::uint8_t> BuildOptimizedGif(const FrameSource& frames, const std::vector<FrameEntry>& entries,
                                            const CanvasParams& params, const GifSaveOptions& options,
                                            const GifSaveHooks& hooks, const GifOptimizeSettings& settings) {
    MemoryStream s;
    OptimizedCollector collector(options, settings, s, hooks.whileWaiting);
    const int count = int(entries.size());
    Raster canvas(params.width, params.height, PixelFormat::Bgr24);
    bool any = false;
    for (int step = 0; step < count; ++step) {
        const int i = options.backward ? count - 1 - step : step;
        if (hooks.beforeEntry) hooks.beforeEntry();
        if (ComposeEntry(frames, entries[std::size_t(i)], params, canvas)) {
            collector.add(canvas);
            any = true;
        }
        if (hooks.progress) hooks.progress(options.backward ? count - i - 1 : i);
    }
    if (!any) throw GifError(gifmsg::UnsupportedVersion);
    collector.finish();
    return std::move(s.data());
}

std::vector<std::uint8_t> BuildOptimizedGif(const Workspace& workspace, const std::vector<FrameEntry>& entries,
                                            const CanvasParams& params, const GifSaveOptions& options,
                                            const GifSaveHooks& hooks, const GifOptimizeSettings& settings) {
    return BuildOptimizedGif(WorkspaceFrames(workspace), entries, params, options, hooks, settings);
}

void SaveOptimizedGifFrom(const std::function<bool(Raster& canvas)>& next, const GifSaveOptions& options,
                          Stream& out, const GifSaveHooks& hooks, const GifOptimizeSettings& settings) {
    OptimizedCollector collector(options, settings, out, hooks.whileWaiting);
    Raster canvas;
    int i = 0;
    for (; next(canvas); ++i) {
        collector.add(canvas);
        if (hooks.progress) hooks.progress(i);
    }
    if (i == 0) throw GifError(gifmsg::UnsupportedVersion);
    collector.finish();
}

std::vector<std::uint8_t> EncodeOptimizedGif(const std::vector<Raster>& canvases, const GifSaveOptions& options,
                                             const GifOptimizeSettings& settings) {
    MemoryStream s;
    OptimizedCollector collector(options, settings, s);
    for (const Raster& c : canvases) collector.add(c);
    collector.finish();
    return std::move(s.data());
}

std::vector<int> EstimateSamplePositions(int count, bool optimize, int samples, int runLength) {
    std::vector<int> positions;
    if (count <= 0) return positions;
    samples = std::max(samples, 1);
    if (!optimize) {
        const int n = std::min(count, samples);
        for (int k = 0; k < n; ++k) positions.push_back(int((std::int64_t(k) * count + count / 2) / n) % count);
        return positions;
    }
    positions.push_back(0);
    if (count == 1) return positions;
    const int run = EstimateRunLength(count, runLength);
    const int starts = count - run + 1; // a run may start at 0 .. count - run
    const int runs = std::min(starts, samples);
    for (int k = 0; k < runs; ++k) {
        const int start = int((std::int64_t(k) * starts + starts / 2) / runs);
        for (int i = 0; i < run; ++i) positions.push_back(start + i);
    }
    return positions;
}

std::uint64_t EstimateGifSize(int count, bool optimize, const std::vector<Raster>& samples,
                              const GifOptimizeSettings& settings, int runLength, int warmUp) {
    if (count <= 0 || samples.empty()) return 0;
    const std::uint64_t fixed = kHeaderBytes + kLoopBytes + kTrailerBytes;
    if (!optimize) {
        // Plain frames are stored whole and alone: their mean size times the count.
        std::uint64_t sum = 0;
        for (const Raster& c : samples) {
            GifDocument doc;
            doc.add(ReduceCanvas(c));
            MemoryStream s;
            doc.saveToStream(s);
            sum += std::uint64_t(s.data().size()) - kHeaderBytes - kTrailerBytes + kControlBytes;
        }
        return fixed + sum * std::uint64_t(count) / samples.size();
    }
    // The first frame whole, then the mean of what a frame stores over the one before it,
    // with the global table shared as the save would among these frames.
    FrameChangeFinder first(settings.changeTolerance);
    std::vector<StoredFrame> stored;
    stored.push_back(StoreRegion(*first.next(samples[0]), settings, true));
    const std::size_t run = std::size_t(EstimateRunLength(count, runLength));
    const std::size_t runs = count > 1 ? (samples.size() - 1) / run : 0;
    const std::size_t warm = std::size_t(std::clamp(warmUp, 0, std::max(int(run) - 2, 0)));
    const std::size_t changes = runs * (run - 1 - warm);
    if (changes == 0) return fixed + StoredFrameBytes(stored[0]);
    for (std::size_t k = 0; k < runs; ++k) {
        FrameChangeFinder finder(settings.changeTolerance);
        finder.next(samples[1 + k * run]);
        for (std::size_t i = 1; i < run; ++i)
            if (const std::optional<ChangedRegion> region = finder.next(samples[1 + k * run + i]); region && i > warm)
                stored.push_back(StoreRegion(*region, settings, false));
    }
    SnapToFirstTable(stored, settings.tableSnap);
    const std::vector<Rgb> global = ShareGlobalTable(stored, nullptr);
    const std::uint64_t globalBytes = global.empty() ? 0 : std::uint64_t(3) << TableBits(int(global.size()));
    std::uint64_t sum = 0;
    for (std::size_t k = 1; k < stored.size(); ++k) sum += StoredFrameBytes(stored[k]);
    return fixed + globalBytes + StoredFrameBytes(stored[0]) + sum * std::uint64_t(count - 1) / changes;
}

EstimateSample ComposeEstimateSample(const FrameSource& frames, const std::vector<FrameEntry>& entries,
                                     const CanvasParams& params, const GifSaveOptions& options, int samples, int run,
                                     int warmUp) {
    EstimateSample sample;
    sample.optimize = options.optimize;
    sample.run = run;
    sample.warmUp = warmUp;
    std::vector<FrameEntry> present;
    for (int step = 0; step < int(entries.size()); ++step) {
        const FrameEntry& e = entries[std::size_t(options.backward ? int(entries.size()) - 1 - step : step)];
        if (frames.has(e.number)) present.push_back(e);
    }
    sample.count = int(present.size());
    if (params.width <= 0 || params.height <= 0) return sample;
    for (int p : EstimateSamplePositions(sample.count, sample.optimize, samples, run)) {
        Raster canvas(params.width, params.height, PixelFormat::Bgr24);
        if (ComposeEntry(frames, present[std::size_t(p)], params, canvas)) sample.canvases.push_back(std::move(canvas));
        else sample.canvases.push_back(sample.canvases.empty() ? canvas : sample.canvases.back()); // gone meanwhile
    }
    return sample;
}

EstimateSample ComposeEstimateSample(const Workspace& workspace, const std::vector<FrameEntry>& entries,
                                     const CanvasParams& params, const GifSaveOptions& options, int samples, int run,
                                     int warmUp) {
    return ComposeEstimateSample(WorkspaceFrames(workspace), entries, params, options, samples, run, warmUp);
}

std::string EstimatedSizeText(std::uint64_t bytes) {
    char text[64];
    if (bytes < 1000) {
        std::snprintf(text, sizeof text, "Estimated size: %llu bytes", static_cast<unsigned long long>(bytes));
    } else {
        const bool mega = bytes >= 1000000;
        const double v = double(bytes) / (mega ? 1e6 : 1e3);
        std::snprintf(text, sizeof text, v < 10 ? "Estimated size: %.1f %s" : "Estimated size: %.0f %s", v,
                      mega ? "MB" : "kB");
    }
    return text;
}

} // namespace kv
