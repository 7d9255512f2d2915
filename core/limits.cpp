// Overflow-checked size arithmetic against the program's limits.
#include "core/limits.h"

#include "core/errors.h"

#include <string>

namespace kv {

// Rounds the row's bit count up to whole 32-bit words and returns it in bytes: 3 pixels at 24 bits
// give 72 bits, (72 + 31) / 32 = 3 words, so 12 bytes.
std::size_t rowStride(std::int64_t width, int bits) {
    if (width < 0 || width > kMaxDimension)
        throw SizeError("Image width " + std::to_string(width) + " is out of range");
    return static_cast<std::size_t>(((width * bits + 31) / 32) * 4);
}

std::size_t ImageBytes(std::int64_t width, std::int64_t height, int bits) {
    if (height < 0 || height > kMaxDimension)
        throw SizeError("Image height " + std::to_string(height) + " is out of range");
    return CheckedMul(rowStride(width, bits), static_cast<std::uint64_t>(height));
}

std::size_t CheckedMul(std::uint64_t a, std::uint64_t b, std::uint64_t limit) {
    // Compares b with limit / a so the product is never formed before it is known to fit; a zero
    // factor passes and yields 0.
    if (a != 0 && b > limit / a)
        throw SizeError("Image too large (" + std::to_string(a) + " x " + std::to_string(b) + " bytes)");
    return static_cast<std::size_t>(a * b);
}

} // namespace kv
