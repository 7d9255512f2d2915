// Helpers every still-image writer shares.
#include "formats/write_options.h"

#include "core/errors.h"

#include <string>

namespace kv {

TBitmap As24Bit(const TBitmap& picture) {
    if (picture.PixelFormat() == TPixelFormat::pf24bit) return picture;
    TBitmap copy(picture);
    copy.SetPixelFormat(TPixelFormat::pf24bit);
    return copy;
}

void CheckPictureFits(const char* format, const TBitmap& picture, int largestSide) {
    const int w = picture.Width(), h = picture.Height();
    if (w < 1 || h < 1 || w > largestSide || h > largestSide)
        throw EWriteError(std::string(format) + " files cannot hold a picture of " + std::to_string(w) + " x " +
                          std::to_string(h) + " pixels (at most " + std::to_string(largestSide) + " per side)");
}

} // namespace kv
