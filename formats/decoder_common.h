// What the picture decoders share: bounds-checked little- and big-endian reads, the
// error they raise, and the check that a file can fill the picture it announces.
#pragma once
#include "core/raster.h"
#include "core/errors.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace kv {

struct PictureParams;

// Throws LoadError("Invalid <format> file: <why>").
[[noreturn]] void DecodeFail(const char* format, const std::string& why);

inline std::uint16_t Le16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
inline std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
inline std::uint16_t Be16(const std::uint8_t* p) { return std::uint16_t((p[0] << 8) | p[1]); }
inline std::uint32_t Be32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}

// Refuses a picture whose decoded bytes (`width` x `height` at `bits` per pixel) exceed
// what `available` input bytes can produce at the format's best compression `ratio`
// (decoded bytes per input byte), so a damaged header cannot make us allocate memory
// the file could never fill. Also refuses empty and oversized pictures.
void CheckPictureBudget(const char* format, std::int64_t width, std::int64_t height, int bits,
                        std::uint64_t available, double ratio);

// Puts a 24-bit pixel.
inline void PutBgr(Raster& b, int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t bl) {
    std::uint8_t* p = b.scanLine(y) + 3 * std::size_t(x);
    p[0] = bl;
    p[1] = g;
    p[2] = r;
}

// Dots per inch from pixels per metre.
int DpiFromPixelsPerMetre(double ppm);

} // namespace kv
