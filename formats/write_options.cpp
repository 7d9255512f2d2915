// Helpers every still-image writer shares.
#include "formats/write_options.h"

namespace kv {

TBitmap As24Bit(const TBitmap& picture) {
    if (picture.PixelFormat() == TPixelFormat::pf24bit) return picture;
    TBitmap copy(picture);
    copy.SetPixelFormat(TPixelFormat::pf24bit);
    return copy;
}

} // namespace kv
