// The budget of the animated picture readers, the same as the GIF reader's.
#include "formats/animated_picture.h"

#include "core/errors.h"
#include "core/limits.h"
#include "formats/decoder_common.h"

#include <string>

namespace kv {

// The checks run in a fixed order: canvas, frame count, then total frame pixels. A non-positive
// canvas or zero frames calls DecodeFail, while anything over a limit throws SizeError.
void CheckAnimationBudget(const char* format, std::int64_t width, std::int64_t height, std::uint64_t frames,
                          std::uint64_t framePixels) {
    if (width <= 0 || height <= 0) DecodeFail(format, "invalid canvas size");
    // The product is taken in double so large dimensions cannot overflow it. For example, 10000 ×
    // 10000 × 4 = 400000000 bytes is compared against kMaxPictureBytes.
    if (width > kMaxDimension || height > kMaxDimension ||
        double(width) * double(height) * 4.0 > double(kMaxPictureBytes))
        throw SizeError(std::string("Invalid ") + format + " file: canvas size " + std::to_string(width) + "x" +
                        std::to_string(height) + " is beyond the limit of " + std::to_string(kMaxPictureBytes >> 20) +
                        " MiB for one picture");
    if (frames == 0) DecodeFail(format, "no frames");
    if (frames > std::uint64_t(kMaxGifImages))
        throw SizeError(std::string("Invalid ") + format + " file: too many frames (more than " +
                        std::to_string(kMaxGifImages) + ")");
    // The frames' combined pixel count is compared with kMaxPictureBytes directly, without the ×4
    // applied to the canvas.
    if (framePixels > kMaxPictureBytes)
        throw SizeError(std::string("Invalid ") + format + " file: the frames hold more than " +
                        std::to_string(kMaxPictureBytes >> 20) + " Mpixels together");
}

} // namespace kv
