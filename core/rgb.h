// Rgb: the program's 32-bit colour, laid out 0x00BBGGRR (red in the low byte).
#pragma once
#include <cstdint>

namespace kv {

using Rgb = std::uint32_t;

constexpr Rgb kBlack = 0x00000000;
constexpr Rgb kWhite = 0x00FFFFFF;
constexpr Rgb kSilver = 0x00C0C0C0;
constexpr Rgb kNavy = 0x00800000;

constexpr std::uint8_t RedOf(Rgb c) { return static_cast<std::uint8_t>(c & 0xFF); }
constexpr std::uint8_t GreenOf(Rgb c) { return static_cast<std::uint8_t>((c >> 8) & 0xFF); }
constexpr std::uint8_t BlueOf(Rgb c) { return static_cast<std::uint8_t>((c >> 16) & 0xFF); }
constexpr Rgb MakeRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return Rgb(r) | (Rgb(g) << 8) | (Rgb(b) << 16);
}

} // namespace kv
