// Save GIF's engine. The main thread reads and composes the frames in visiting order
// (it also runs the once-per-frame hooks); workers turn each canvas into its finished
// bytes (extensions, descriptor, colour table, LZW data); the bytes are joined in order,
// so the file does not depend on the number of workers.
#include "gif_save.h"

#include "worker_pool.h"

#include "core/stream.h"
#include "core/workspace.h"
#include "gif/gif_exception.h"
#include "gif/lzw_encoder.h"
#include "gif/color_reduction.h"

#include <deque>
#include <future>

namespace kv {

namespace {

constexpr std::uint8_t kExtensionIntroducer = 0x21;
constexpr std::uint8_t kGraphicControlLabel = 0xF9;
constexpr std::uint8_t kApplicationLabel = 0xFF;
constexpr std::uint8_t kImageSeparator = 0x2C;
constexpr std::uint8_t kTrailer = 0x3B;
constexpr int kReductionMethod = 8; // octree palette with the system colours
constexpr int kDitherMode = 1;      // Floyd-Steinberg
constexpr int kReductionBits = 8;

// One frame's finished bytes and what the file header needs to know of it.
struct FrameChunk {
    std::vector<std::uint8_t> bytes;
    int bitsPerPixel = 0; // of its local colour map; 0 for an empty image
    int width = 0, height = 0;
};

// Smallest b >= 1 with 2^b >= count; 0 for an empty map.
int MapBits(int count) {
    if (count <= 0) return 0;
    int b = 1;
    while ((1 << b) < count) ++b;
    return b;
}

FrameChunk EncodeFrame(const TBitmap& canvas, std::uint16_t delay, bool first) {
    FrameChunk chunk;
    TMemoryStream s;
    if (first) { // endless loop: NETSCAPE2.0, loop count 0
        const std::uint8_t loop[] = {kExtensionIntroducer, kApplicationLabel, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P',
                                     'E', '2', '.', '0', 0x03, 0x01, 0x00, 0x00, 0x00};
        s.Write(loop, sizeof loop);
    }
    const std::uint8_t control[] = {kExtensionIntroducer, kGraphicControlLabel, 0x04, 0x00, std::uint8_t(delay & 0xFF),
                                    std::uint8_t(delay >> 8), 0x00, 0x00};
    s.Write(control, sizeof control);
    if (!canvas.Empty()) {
        const TBitmap reduced = ReduceCanvas(canvas);
        const auto& palette = reduced.Palette();
        const int count = int(palette.size());
        if (count == 0 || count > 256) throw GIFException(gifmsg::ColorTableOverflow);
        const int bits = MapBits(count);
        chunk.bitsPerPixel = bits;
        chunk.width = reduced.Width();
        chunk.height = reduced.Height();
        s.WriteByte(kImageSeparator);
        s.WriteU16(0);
        s.WriteU16(0);
        s.WriteU16(std::uint16_t(reduced.Width()));
        s.WriteU16(std::uint16_t(reduced.Height()));
        s.WriteByte(std::uint8_t(0x80 | (bits - 1)));
        std::vector<std::uint8_t> table(std::size_t(3) << bits, 0);
        for (int i = 0; i < count; ++i) {
            table[std::size_t(i) * 3 + 0] = GetRValue(palette[std::size_t(i)]);
            table[std::size_t(i) * 3 + 1] = GetGValue(palette[std::size_t(i)]);
            table[std::size_t(i) * 3 + 2] = GetBValue(palette[std::size_t(i)]);
        }
        s.Write(table.data(), table.size());
        // Index pixels, rows from the top, without the bitmap's row padding.
        std::vector<std::uint8_t> pixels(std::size_t(reduced.Width()) * std::size_t(reduced.Height()));
        for (int y = 0; y < reduced.Height(); ++y)
            std::copy_n(reduced.ScanLine(y), reduced.Width(), pixels.data() + std::size_t(y) * reduced.Width());
        TLZWEncoder encoder;
        encoder.Encode(s, bits, count, pixels.data(), false, reduced.Height(), reduced.Width());
    }
    chunk.bytes = std::move(s.Data());
    return chunk;
}

std::vector<std::uint8_t> JoinFile(const std::vector<FrameChunk>& chunks) {
    if (chunks.empty()) throw GIFException(gifmsg::UnsupportedVersion);
    int screenW = 0, screenH = 0, maxBits = 0;
    for (const FrameChunk& c : chunks) { // the logical screen grows to every image
        screenW = std::max(screenW, c.width);
        screenH = std::max(screenH, c.height);
        maxBits = std::max(maxBits, c.bitsPerPixel);
    }
    TMemoryStream s;
    s.Write("GIF89a", 6); // every image carries extensions
    s.WriteU16(std::uint16_t(screenW));
    s.WriteU16(std::uint16_t(screenH));
    const int bits = std::max(maxBits - 1, 0);
    s.WriteByte(std::uint8_t((bits << 4) | bits)); // no global table; resolution and size bits
    s.WriteByte(0);                                 // background colour index
    s.WriteByte(0);                                 // pixel aspect ratio
    for (const FrameChunk& c : chunks) s.Write(c.bytes.data(), c.bytes.size());
    s.WriteByte(kTrailer);
    return std::move(s.Data());
}

// Feeds canvases to the pool (or encodes inline with one thread), keeping a bounded
// number in flight, and collects the chunks in submission order.
class ChunkCollector {
public:
    ChunkCollector(const GifSaveOptions& options)
        : options_(options), threads_(WorkerPool::ThreadCount(options.threads)) {
        if (threads_ > 1) pool_ = std::make_unique<WorkerPool>(threads_);
    }
    ~ChunkCollector() {
        // A failing save still waits for the jobs that use its canvases.
        for (auto& f : pending_)
            if (f.valid()) f.wait();
    }
    void Add(TBitmap canvas) {
        const bool first = submitted_++ == 0;
        if (!pool_) {
            chunks_.push_back(EncodeFrame(canvas, options_.delayHundredths, first));
            return;
        }
        while (int(pending_.size()) >= 2 * threads_) TakeOldest();
        pending_.push_back(pool_->Submit([c = std::move(canvas), d = options_.delayHundredths, first] {
            return EncodeFrame(c, d, first);
        }));
    }
    std::vector<FrameChunk> Finish() {
        while (!pending_.empty()) TakeOldest();
        return std::move(chunks_);
    }

private:
    void TakeOldest() {
        std::future<FrameChunk> f = std::move(pending_.front());
        pending_.pop_front();
        chunks_.push_back(f.get());
    }
    GifSaveOptions options_;
    int threads_;
    int submitted_ = 0;
    std::vector<FrameChunk> chunks_;
    std::deque<std::future<FrameChunk>> pending_;
    std::unique_ptr<WorkerPool> pool_; // destroyed first: joins before the futures go
};

} // namespace

int ParseDelayText(const QString& text) {
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? v : kDefaultDelay;
}

bool GifDelayValid(int delayMs) { return delayMs >= kMinGifDelay && delayMs <= kMaxGifDelay; }

std::uint16_t DelayHundredths(int delayMs) { return std::uint16_t(delayMs / 10); }

TBitmap ReduceCanvas(const TBitmap& canvas) {
    return ReduceToPalette(canvas, kReductionMethod, kDitherMode, nullptr, kReductionBits);
}

std::vector<std::uint8_t> BuildAnimatedGif(const Workspace& workspace, const std::vector<FrameEntry>& entries,
                                           const CanvasParams& params, const GifSaveOptions& options,
                                           const GifSaveHooks& hooks) {
    std::vector<FrameChunk> chunks;
    {
        ChunkCollector collector(options);
        const int count = int(entries.size());
        TBitmap canvas(params.width, params.height, TPixelFormat::pf24bit);
        for (int step = 0; step < count; ++step) {
            const int i = options.backward ? count - 1 - step : step;
            if (hooks.beforeEntry) hooks.beforeEntry();
            if (ComposeEntry(workspace, entries[std::size_t(i)], params, canvas)) collector.Add(canvas);
            if (hooks.progress) hooks.progress(options.backward ? count - i - 1 : i);
        }
        chunks = collector.Finish();
    }
    return JoinFile(chunks);
}

std::vector<std::uint8_t> EncodeAnimatedGif(const std::vector<TBitmap>& canvases, const GifSaveOptions& options) {
    std::vector<FrameChunk> chunks;
    {
        ChunkCollector collector(options);
        for (const TBitmap& c : canvases) collector.Add(c);
        chunks = collector.Finish();
    }
    return JoinFile(chunks);
}

} // namespace kv
