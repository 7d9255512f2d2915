// Helpers every still-image writer shares.
#include "formats/write_options.h"

#include "core/errors.h"

#include <string>

namespace kv {

// Converts pictures to Bgr24 and checks their size before writing. As24Bit copies and converts any
// other format. As24BitView returns the picture itself when it needs no conversion, and otherwise
// keeps the copy in the caller's holder.
Raster As24Bit(const Raster& picture) {
    if (picture.pixelFormat() == PixelFormat::Bgr24) return picture;
    Raster copy(picture);
    copy.setPixelFormat(PixelFormat::Bgr24);
    return copy;
}

const Raster& As24BitView(const Raster& picture, Raster& holder) {
    if (picture.pixelFormat() == PixelFormat::Bgr24) return picture;
    holder = As24Bit(picture);
    return holder;
}

void CheckPictureFits(const char* format, const Raster& picture, int largestSide) {
    const int w = picture.width(), h = picture.height();
    // Bounds are inclusive: a side of exactly largestSide passes, and a side of 0 fails.
    if (w < 1 || h < 1 || w > largestSide || h > largestSide)
        throw WriteError(std::string(format) + " files cannot hold a picture of " + std::to_string(w) + " x " +
                          std::to_string(h) + " pixels (at most " + std::to_string(largestSide) + " per side)");
}

} // namespace kv
