// Overflow-checked size arithmetic with the program's limits; every allocation of
// pixel memory goes through here first.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kv {

// Largest pixel memory one picture may take.
constexpr std::uint64_t kMaxPixelBytes = std::uint64_t(1) << 30; // 1 GiB
// Largest width or height accepted anywhere.
constexpr std::int64_t kMaxDimension = 1 << 20;

// Bytes of one row of `width` pixels at `bits` per pixel, padded to 32 bits.
// Throws SizeError when width is negative or absurd.
std::size_t rowStride(std::int64_t width, int bits);

// Bytes of a whole picture; throws SizeError when it exceeds kMaxPixelBytes.
std::size_t ImageBytes(std::int64_t width, std::int64_t height, int bits);

// a * b, throwing SizeError on overflow or when the product exceeds `limit`.
std::size_t CheckedMul(std::uint64_t a, std::uint64_t b, std::uint64_t limit = kMaxPixelBytes);

} // namespace kv
