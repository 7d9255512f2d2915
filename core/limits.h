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

// The limits on what one input file may make us hold. A picture reader delivers at most
// kMaxPictureBytes of 24-bit pixels and needs only a small constant on top of that; a GIF
// document holds at most kMaxPictureBytes of index pixels over all its images, and at most
// kMaxGifImages images. Both keep any single load well inside a 256 MB process.
constexpr std::uint64_t kMaxPictureBytes = std::uint64_t(128) << 20; // 128 MiB: 44.7 Mpixel at 24 bits
constexpr int kMaxGifImages = 5000;
// The frame files one import of an animation may write in all, when every frame becomes
// a whole canvas (GIF imported as shown, animated WebP, APNG).
constexpr std::uint64_t kMaxImportBytes = std::uint64_t(4) << 30; // 4 GiB
// LZW output per input byte that no real GIF or TIFF stream exceeds (12-bit codes of strings
// that grow by one pixel each give about 1365); a header promising more is refused before
// anything is allocated. Small images are always let through, since the reader also
// fills whatever truncated data leaves out.
constexpr double kMaxLzwPixelsPerByte = 1400.0;
constexpr std::uint64_t kSmallPictureBytes = 64u << 10;

// A project file (a zip of PNG frames and a JSON list of the entries): at most this many
// entries and archive members, a list of at most kMaxProjectListBytes, and no member
// larger than kMaxProjectMemberBytes (a PNG of a picture within kMaxPictureBytes is far
// smaller). Deflate cannot expand data more than about 1032 times, so a member claiming
// more than kMaxZipExpansion times its stored size is refused before it is read.
constexpr int kMaxProjectEntries = 50000;
constexpr std::int64_t kMaxProjectMembers = 2 * std::int64_t(kMaxProjectEntries) + 16;
constexpr std::uint64_t kMaxProjectListBytes = std::uint64_t(32) << 20;
constexpr std::uint64_t kMaxProjectMemberBytes = 2 * kMaxPictureBytes;
constexpr double kMaxZipExpansion = 1100.0;

// Bytes of one row of `width` pixels at `bits` per pixel, padded to 32 bits.
// Throws SizeError when width is negative or absurd.
std::size_t rowStride(std::int64_t width, int bits);

// Bytes of a whole picture; throws SizeError when it exceeds kMaxPixelBytes.
std::size_t ImageBytes(std::int64_t width, std::int64_t height, int bits);

// a * b, throwing SizeError on overflow or when the product exceeds `limit`.
std::size_t CheckedMul(std::uint64_t a, std::uint64_t b, std::uint64_t limit = kMaxPixelBytes);

} // namespace kv
