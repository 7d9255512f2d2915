// Save GIF helpers over the document model, with an optional worker pool
// for the per-frame work (reduction and compression touch one frame each).
#include "gif/gif_animation.h"

#include "core/worker_pool.h"

#include <functional>
#include <future>
#include <vector>

namespace kv {
namespace {

// Runs job(i) for i in [0, n) on the pool for `threads` workers (0: one per core, 1:
// inline); the first error in index order is rethrown once every job has ended.
void ParallelFor(std::size_t n, int threads, const std::function<void(std::size_t)>& job) {
    JobPool pool(n > 1 ? threads : 1);
    if (!pool) {
        for (std::size_t i = 0; i < n; ++i) job(i);
        return;
    }
    std::vector<std::future<void>> pending;
    for (std::size_t i = 0; i < n; ++i) pending.push_back(pool->submit([&job, i] { job(i); }));
    for (auto& p : pending) WorkerPool::wait(p); // every job reads `job`
    for (auto& p : pending) p.get();
}

} // namespace

std::unique_ptr<GifDocument> NewAnimationDocument() {
    auto doc = std::make_unique<GifDocument>();
    doc->reduction = ReductionMethod::Octree;
    return doc;
}

Raster ReduceAnimationFrame(const Raster& frame) { return ReduceToPalette(frame, ReductionMethod::Octree); }

std::unique_ptr<GifFrame> PrepareAnimationFrame(GifDocument& doc, const Raster& frame) {
    if (frame.pixelFormat() != PixelFormat::Bgr24 || frame.empty() || doc.reduction != ReductionMethod::Octree)
        return nullptr;
    // GIF sizes are 16-bit; a larger picture cannot become an image.
    if (frame.width() > 0xFFFF || frame.height() > 0xFFFF) throw GifError(gifmsg::InvalidDimensions);
    auto image = std::make_unique<GifFrame>(doc);
    image->descriptor.width = std::uint16_t(frame.width());
    image->descriptor.height = std::uint16_t(frame.height());
    const GifPalette palette = BuildOctreePalette(frame, 256, 8, true);
    for (const PaletteEntry& e : palette) image->colorMap.add(e.r, e.g, e.b);
    const auto lookup = std::make_unique<FastColorLookup>(palette);
    image->pixels.resize(std::size_t(frame.width()) * std::size_t(frame.height()));
    thread_local std::vector<int> errors; // the error rows, kept by each thread from frame to frame
    DitherFloydSteinberg(frame, *lookup, image->pixels.data(), std::size_t(frame.width()), errors);
    image->prepareImageData();
    return image;
}

namespace {

void AddAnimationExtensions(GifFrame& image, int k, std::uint16_t delayHundredths) {
    if (k == 0) image.addExtension<GifLoopExtension>().loops = 0;
    image.addExtension<GifGraphicControlExtension>().delay = delayHundredths;
}

} // namespace

int AddPreparedAnimationFrame(GifDocument& doc, std::unique_ptr<GifFrame> image, std::uint16_t delayHundredths) {
    doc.growScreenFor(*image);
    const int k = doc.add(std::move(image));
    AddAnimationExtensions(doc[k], k, delayHundredths);
    return k;
}

int AddAnimationFrame(GifDocument& doc, const Raster& frame, std::uint16_t delayHundredths) {
    const int k = doc.add(frame);
    AddAnimationExtensions(doc[k], k, delayHundredths);
    return k;
}

void PrepareAllImageData(GifDocument& doc, int threads) {
    ParallelFor(doc.images.size(), threads, [&](std::size_t i) { doc.images[i]->prepareImageData(); });
}

} // namespace kv
