// Save GIF and Import GIF helpers over the document model, with an optional worker pool
// for the per-frame work (reduction and compression touch one frame each).
#include "gif/gif_animation.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace kv {
namespace {

// Runs job(i) for i in [0, n) on up to `threads` threads; the first error is rethrown.
void ParallelFor(std::size_t n, int threads, const std::function<void(std::size_t)>& job) {
    const std::size_t workers = std::min<std::size_t>(n, std::size_t(std::max(threads, 1)));
    if (workers <= 1) {
        for (std::size_t i = 0; i < n; ++i) job(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    std::exception_ptr error;
    std::atomic<bool> failed{false};
    std::mutex errorLock;
    auto run = [&] {
        for (std::size_t i; !failed && (i = next++) < n;) {
            try {
                job(i);
            } catch (...) {
                std::lock_guard<std::mutex> lock(errorLock);
                if (!error) error = std::current_exception();
                failed = true;
            }
        }
    };
    std::vector<std::thread> pool;
    for (std::size_t k = 1; k < workers; ++k) pool.emplace_back(run);
    run();
    for (auto& t : pool) t.join();
    if (error) std::rethrow_exception(error);
}

} // namespace

std::unique_ptr<TGIFImage> NewAnimationDocument() {
    auto doc = std::make_unique<TGIFImage>();
    doc->ReductionMethod = rmQuantizeWindows;
    doc->DitherMode = dmFloydSteinberg;
    return doc;
}

TBitmap ReduceAnimationFrame(const TBitmap& frame) { return ReduceToPalette(frame, rmQuantizeWindows, dmFloydSteinberg); }

int AddAnimationFrame(TGIFImage& doc, const TBitmap& frame, std::uint16_t delayHundredths) {
    const int k = doc.Add(frame);
    TGIFSubImage& image = doc[k];
    if (k == 0) image.AddExtension<TGIFAppExtNSLoop>().Loops = 0;
    image.AddExtension<TGIFGraphicControlExtension>().Delay = delayHundredths;
    return k;
}

void PrepareAllImageData(TGIFImage& doc, int threads) {
    ParallelFor(doc.Images.size(), threads, [&](std::size_t i) { doc.Images[i]->PrepareImageData(); });
}

void SaveAnimatedGIF(const std::vector<TBitmap>& frames, std::uint16_t delayHundredths, TStream& out, int threads) {
    auto doc = NewAnimationDocument();
    std::vector<TBitmap> reduced(frames.size());
    ParallelFor(frames.size(), threads, [&](std::size_t i) {
        if (frames[i].PixelFormat() == TPixelFormat::pf24bit && !frames[i].Empty())
            reduced[i] = ReduceAnimationFrame(frames[i]);
        else
            reduced[i] = frames[i];
    });
    for (const TBitmap& f : reduced) AddAnimationFrame(*doc, f, delayHundredths);
    PrepareAllImageData(*doc, threads);
    doc->SaveToStream(out);
}

TGIFImport ImportAnimatedGIF(TStream& in) {
    TGIFImage doc;
    doc.ReductionMethod = rmQuantizeWindows;
    doc.DitherMode = dmFloydSteinberg;
    doc.LoadFromStream(in);
    TGIFImport result;
    result.screenWidth = doc.ScreenWidth();
    result.screenHeight = doc.ScreenHeight();
    for (int i = 0; i < doc.Count(); ++i) {
        TGIFSubImage& image = doc[i];
        TGIFImportedFrame f;
        f.empty = image.Empty();
        f.left = image.Left();
        f.top = image.Top();
        // Import skips empty images when there are several, without rendering them.
        if (!(f.empty && doc.Count() > 1))
            if (const TBitmap* b = image.Bitmap()) f.bitmap = *b;
        result.frames.push_back(std::move(f));
    }
    return result;
}

} // namespace kv
