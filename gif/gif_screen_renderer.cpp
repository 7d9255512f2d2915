// Composes GIF images onto the logical screen the way viewers do (GIF89a disposal methods
// and transparency); Import as shown reads an optimised GIF through it.
#include "gif/gif_screen_renderer.h"

#include "gif/gif_document.h"

#include <algorithm>

namespace kv {

namespace {

// Disposal methods of the graphic control extension.
constexpr int kDisposeToBackground = 2;
constexpr int kDisposeToPrevious = 3;

// Clips the rectangle to the raster, so one lying partly or wholly off-screen writes only its
// visible part or nothing; bytes go in blue, green, red order.
void FillRect(Raster& r, int left, int top, int width, int height, Rgb colour) {
    const int x0 = std::max(left, 0), y0 = std::max(top, 0);
    const int x1 = std::min(left + width, r.width()), y1 = std::min(top + height, r.height());
    for (int y = y0; y < y1; ++y) {
        std::uint8_t* p = r.scanLine(y) + 3 * x0;
        for (int x = x0; x < x1; ++x, p += 3) {
            p[0] = BlueOf(colour);
            p[1] = GreenOf(colour);
            p[2] = RedOf(colour);
        }
    }
}

} // namespace

GifScreenRenderer::GifScreenRenderer(int width, int height, Rgb clearColour)
    : screen_(std::max(width, 1), std::max(height, 1), PixelFormat::Bgr24), clear_(clearColour) {
    FillRect(screen_, 0, 0, screen_.width(), screen_.height(), clear_);
}

const Raster& GifScreenRenderer::draw(GifFrame& image) {
    if (image.empty()) return screen_; // only extensions: nothing is shown, nothing disposed
    // The previous image's disposal is applied only now, so the screen returned by the last call
    // still shows that image.
    switch (pending_) {
    case Disposal::Background: FillRect(screen_, lastLeft_, lastTop_, lastWidth_, lastHeight_, clear_); break;
    case Disposal::Previous: screen_ = beforeLast_; break;
    case Disposal::Keep: break;
    }
    const Raster* bitmap = image.bitmap(); // raises when no colour table applies
    const GifGraphicControlExtension* control = image.graphicControlExtension;
    const int disposal = control ? control->disposal() : 0;
    // -1 matches no byte value, so without a transparent colour no pixel is skipped.
    const int transparentIndex = control && control->transparent() ? control->transparentColorIndex : -1;
    pending_ = disposal == kDisposeToBackground ? Disposal::Background
               : disposal == kDisposeToPrevious ? Disposal::Previous
                                                : Disposal::Keep;
    // Copied before this image is drawn, so restoring it later removes exactly this image.
    if (pending_ == Disposal::Previous) beforeLast_ = screen_;
    lastLeft_ = image.left();
    lastTop_ = image.top();
    lastWidth_ = image.width();
    lastHeight_ = image.height();
    // The place is recorded even when nothing is drawn, so a background disposal still clears that
    // rectangle.
    if (!bitmap || bitmap->empty()) return screen_;

    const std::vector<Rgb>& palette = bitmap->palette();
    // Clipping example: left -3 gives x0 = 3, skipping three source columns; a screen 10 wide with
    // left 8 and a bitmap 5 wide gives x1 = min(5, 2) = 2.
    const int x0 = std::max(0, -lastLeft_), y0 = std::max(0, -lastTop_);
    const int x1 = std::min(bitmap->width(), screen_.width() - lastLeft_);
    const int y1 = std::min(bitmap->height(), screen_.height() - lastTop_);
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* src = bitmap->scanLine(y);
        std::uint8_t* dst = screen_.scanLine(lastTop_ + y) + 3 * (lastLeft_ + x0);
        for (int x = x0; x < x1; ++x, dst += 3) {
            const int index = src[x];
            if (index == transparentIndex) continue;
            // Indices beyond the palette draw black.
            const Rgb c = std::size_t(index) < palette.size() ? palette[std::size_t(index)] : kBlack;
            dst[0] = BlueOf(c);
            dst[1] = GreenOf(c);
            dst[2] = RedOf(c);
        }
    }
    return screen_;
}

} // namespace kv
