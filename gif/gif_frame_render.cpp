// Rendering a GifFrame: its index pixels as an 8-bit raster with the active colour map,
// and the mask of its transparent pixels.
#include "gif/gif_document.h"

#include <cstring>

namespace kv {

const Raster* GifFrame::bitmap() {
    if (bitmap_) return &*bitmap_;
    const GifColorTable* map = activeColorMap();
    if (!map) throw GifError(gifmsg::NoColorTable);
    if (empty()) return nullptr;
    const int w = width(), h = height();
    Raster bmp = Raster::forOverwrite(w, h, PixelFormat::Indexed8); // every row is copied in below
    auto& table = bmp.palette();
    table.assign(256, 0);
    for (int i = 0; i < map->count(); ++i) table[std::size_t(i)] = map->color(i);
    const int transparentIndex = transparent && graphicControlExtension ? graphicControlExtension->transparentColorIndex : -1;
    const std::size_t maskStride = std::size_t((w + 15) / 16) * 2;
    std::vector<std::uint8_t> mask;
    bool anyTransparent = false;
    if (transparent) mask.assign(maskStride * std::size_t(h), 0);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = pixels.data() + std::size_t(y) * std::size_t(w);
        std::memcpy(bmp.scanLine(y), src, std::size_t(w));
        if (transparent) {
            std::uint8_t* m = mask.data() + std::size_t(y) * maskStride;
            for (int x = 0; x < w; ++x)
                if (src[x] == transparentIndex) {
                    m[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
                    anyTransparent = true;
                }
        }
    }
    if (anyTransparent) mask_ = std::move(mask);
    bitmap_ = std::move(bmp);
    return &*bitmap_;
}

} // namespace kv
