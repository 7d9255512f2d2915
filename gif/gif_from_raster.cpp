// Converting a raster into a new frame of a GifDocument: 24-bit pictures reduced with the
// document's settings, palette pictures taken as they are.
#include "gif/gif_document.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace kv {

int GifDocument::add(const Raster& bitmap) {
    auto image = std::make_unique<GifFrame>(*this);
    // clear() starts the image from the default descriptor, at (0, 0) with size 0 and empty
    // caches. An empty bitmap therefore gives an empty image that is still appended and still gets
    // an index.
    image->clear();
    if (!bitmap.empty()) {
        // GIF sizes are 16-bit; a larger picture cannot become an image.
        if (bitmap.width() > 0xFFFF || bitmap.height() > 0xFFFF) throw GifError(gifmsg::InvalidDimensions);
        // The screen size is saved because growScreenFor widens it before the conversion. If the
        // conversion throws (for example, a 257th colour overflowing the map), the catch block
        // restores it and rethrows, so no image is appended.
        const std::uint16_t oldW = header.screenWidth, oldH = header.screenHeight;
        try {
            image->descriptor.width = std::uint16_t(bitmap.width());
            image->descriptor.height = std::uint16_t(bitmap.height());
            growScreenFor(*image);
            const Raster* src = &bitmap;
            Raster reduced;
            const PixelFormat pf = bitmap.pixelFormat();
            // Only 24-bit pictures are reduced. With ReductionMethod::None they reach the
            // colour-counting loop as they are, and more than 256 distinct colours raises the
            // overflow.
            if (pf == PixelFormat::Bgr24) {
                if (reduction != ReductionMethod::None) {
                    reduced = ReduceToPalette(bitmap, reduction);
                    src = &reduced;
                }
            }
            const int w = bitmap.width(), h = bitmap.height();
            image->pixels.assign(std::size_t(w) * std::size_t(h), 0);
            if (src->empty()) {
                image->pixels.clear(); // nothing to convert: the image stays empty
            } else if (src->pixelFormat() == PixelFormat::Bgr24) {
                // Each colour not seen before is appended to the local map in first-seen order, so
                // the colours red, blue, red give the indices 0, 1, 0.
                std::map<Rgb, int> index;
                for (int y = 0; y < h; ++y) {
                    const std::uint8_t* p = src->scanLine(y);
                    std::uint8_t* out = image->pixels.data() + std::size_t(y) * std::size_t(w);
                    for (int x = 0; x < w; ++x, p += 3) {
                        // The bytes of a 24-bit row are stored blue, green, red, so p[2] is the
                        // red component.
                        const Rgb c = MakeRgb(p[2], p[1], p[0]);
                        auto it = index.find(c);
                        if (it == index.end()) {
                            image->colorMap.add(p[2], p[1], p[0]);
                            it = index.emplace(c, image->colorMap.count() - 1).first;
                        }
                        out[x] = std::uint8_t(it->second);
                    }
                }
            } else {
                // Palette pictures keep their own palette (only its first 256 entries). 8-bit rows
                // are copied as whole rows, and other depths are read one pixel at a time through
                // pixelIndex.
                image->colorMap.importPalette(src->palette());
                for (int y = 0; y < h; ++y) {
                    std::uint8_t* out = image->pixels.data() + std::size_t(y) * std::size_t(w);
                    if (src->pixelFormat() == PixelFormat::Indexed8) std::memcpy(out, src->scanLine(y), std::size_t(w));
                    else
                        for (int x = 0; x < w; ++x) out[x] = std::uint8_t(src->pixelIndex(x, y));
                }
            }
        } catch (...) {
            header.screenWidth = oldW;
            header.screenHeight = oldH;
            throw;
        }
    }
    images.push_back(std::move(image));
    return count() - 1;
}

} // namespace kv
