// Shared decoder helpers: errors, size budget, unit conversion.
#include "formats/decoder_common.h"

#include "core/limits.h"

#include <cmath>

namespace kv {

void DecodeFail(const char* format, const std::string& why) {
    throw LoadError(std::string("Invalid ") + format + " file: " + why);
}

void CheckPictureBudget(const char* format, std::int64_t width, std::int64_t height, int bits,
                        std::uint64_t available, double ratio) {
    if (width <= 0 || height <= 0) DecodeFail(format, "invalid image size");
    if (width > kMaxDimension || height > kMaxDimension)
        throw SizeError(std::string("Invalid ") + format + " file: image too large");
    // Whole-picture bytes at the decoded depth, without padding.
    const double bytes = double(width) * double(height) * bits / 8.0;
    if (bytes > double(available) * ratio + 64.0)
        DecodeFail(format, "image size " + std::to_string(width) + "x" + std::to_string(height) +
                               " is more than the file's data can hold");
    // The 24-bit picture we end up with must stay within the per-picture limit.
    if (double(rowStride(width, 24)) * double(height) > double(kMaxPictureBytes))
        throw SizeError(std::string("Invalid ") + format + " file: image size " + std::to_string(width) + "x" +
                         std::to_string(height) + " is beyond the limit of " +
                         std::to_string(kMaxPictureBytes >> 20) + " MiB for one picture");
}

int DpiFromPixelsPerMetre(double ppm) { return int(std::lround(ppm * 0.0254)); }

} // namespace kv
