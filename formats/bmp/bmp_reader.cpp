// The BMP reader: headers, palette, and the row decoders for every bit depth and RLE mode.
#include "formats/bmp/bmp_reader.h"

#include "formats/bmp/bmp_format.h"
#include "core/errors.h"
#include "core/limits.h"
#include "core/stream.h"

#include <cstring>
#include <string>

namespace kv {

namespace {

// Every message gets the "Invalid BMP file: " prefix and is raised as LoadError.
[[noreturn]] void Fail(const std::string& why) { throw LoadError("Invalid BMP file: " + why); }

// Decodes run-length rows (bottom-up order already resolved by `rowOf`) into a palette bitmap.
void DecodeRle(const std::uint8_t* p, const std::uint8_t* end, Raster& bmp, bool rle4, bool bottomUp) {
    const int w = bmp.width(), h = bmp.height();
    // `x` is the column within the current stored row.
    int x = 0, r = 0; // r counts stored rows from the first one in the file
    auto need = [&](std::ptrdiff_t n) {
        if (end - p < n) Fail("run-length data is truncated");
    };
    // Encoders may run a row into its padding; those pixels are dropped. Data for rows
    // beyond the last one is an error.
    auto put = [&](int index) {
        // `x` stops growing one past the last column, so a long run only drops pixels, while a row
        // index at `h` or more is refused.
        if (r >= h) Fail("run-length data runs past the picture");
        if (x < w) bmp.setPixelIndex(x, bottomUp ? h - 1 - r : r, index);
        if (x <= w) ++x;
    };
    while (true) {
        // Running out of data ends decoding; pixels never reached keep the value the Raster
        // constructor gave them.
        if (p >= end) return; // tolerate a missing end-of-bitmap marker
        need(2);
        const int a = p[0], b = p[1];
        p += 2;
        if (a > 0) {
            // Encoded run: `a` copies of `b`; in RLE4 the high and low nibbles alternate, so a=3,
            // b=0x12 gives 1, 2, 1.
            for (int i = 0; i < a; ++i) put(rle4 ? ((i & 1) ? (b & 0x0F) : (b >> 4)) : b);
        } else if (b == 0) { // end of line
            x = 0;
            ++r;
        } else if (b == 1) { // end of bitmap
            return;
        } else if (b == 2) { // delta
            need(2);
            x += p[0];
            r += p[1];
            p += 2;
            // A delta landing exactly on row `h` is let through; the next pixel put there fails.
            if (r > h) Fail("run-length data runs past the picture");
        } else { // absolute run of b pixels
            // Absolute runs are padded to an even byte count: RLE4 with b=5 takes 3 bytes and
            // skips 4.
            const int bytes = rle4 ? (b + 1) / 2 : b;
            need(bytes + (bytes & 1));
            for (int i = 0; i < b; ++i) put(rle4 ? ((i & 1) ? (p[i / 2] & 0x0F) : (p[i / 2] >> 4)) : p[i]);
            p += bytes + (bytes & 1);
        }
    }
}

// Counts the zeros below the lowest set bit: 0x03E0 gives 5; a zero mask gives 0.
int MaskShift(std::uint32_t m) {
    int s = 0;
    while (m && !(m & 1)) { m >>= 1; ++s; }
    return s;
}
// Width of the lowest run of ones: 0x03E0 gives 5, 0x00FF0000 gives 8.
int MaskBits(std::uint32_t m) {
    m >>= MaskShift(m);
    int n = 0;
    while (m & 1) { m >>= 1; ++n; }
    return n;
}
// Scales the field to 0..255: a 5-bit 31 gives 255 and 16 gives 16*255/31 = 131; fields of 8 bits
// or more keep their top 8 bits.
std::uint8_t Channel(std::uint32_t v, std::uint32_t mask) {
    if (!mask) return 0;
    const int bits = MaskBits(mask);
    std::uint32_t c = (v & mask) >> MaskShift(mask);
    if (bits >= 8) return std::uint8_t(c >> (bits - 8));
    return std::uint8_t(c * 255 / ((1u << bits) - 1));
}

} // namespace

Raster DecodeBmp(const std::uint8_t* data, std::size_t size) {
    // 18 bytes are needed to read the info header's size at offset 14.
    if (size < kBmpFileHeaderSize + 4 || data[0] != 'B' || data[1] != 'M') Fail("not a BMP file");
    const BmpFileHeader fh = ParseBmpFileHeader(data);
    const std::uint32_t hsize = std::uint32_t(data[14]) | (std::uint32_t(data[15]) << 8) |
                                (std::uint32_t(data[16]) << 16) | (std::uint32_t(data[17]) << 24);
    // Headers larger than 40 bytes are read through the same first 40 bytes.
    if (hsize < kBmpInfoHeaderSize || hsize > 1024) Fail("unsupported header size " + std::to_string(hsize));
    if (size < kBmpFileHeaderSize + hsize) Fail("header is truncated");
    const BmpInfoHeader ih = ParseBmpInfoHeader(data + kBmpFileHeaderSize);
    const int bits = ih.bitCount;
    // INT32_MIN is refused because negating it would not fit; a negative height means top-down
    // rows.
    if (ih.width <= 0 || ih.height == 0 || ih.height == INT32_MIN) Fail("invalid image size");
    const bool bottomUp = ih.height > 0;
    const std::int64_t w = ih.width, h = bottomUp ? ih.height : -std::int64_t(ih.height);
    // Too large is SizeError, not the LoadError of Fail.
    if (w > kMaxDimension || h > kMaxDimension) throw SizeError("Invalid BMP file: image too large");

    PixelFormat pf;
    switch (bits) {
    case 1: pf = PixelFormat::Indexed1; break;
    case 4: pf = PixelFormat::Indexed4; break;
    case 8: pf = PixelFormat::Indexed8; break;
    case 16: case 24: case 32: pf = PixelFormat::Bgr24; break;
    default: Fail("unsupported bit count " + std::to_string(bits));
    }
    const bool rle = ih.compression == BI_RLE8 || ih.compression == BI_RLE4;
    if (ih.compression == BI_RLE8 && bits != 8) Fail("RLE8 needs 8 bits");
    if (ih.compression == BI_RLE4 && bits != 4) Fail("RLE4 needs 4 bits");
    if (ih.compression == BI_BITFIELDS && bits != 16 && bits != 32) Fail("bit fields need 16 or 32 bits");
    if (ih.compression > BI_BITFIELDS) Fail("unsupported compression " + std::to_string(ih.compression));
    if (rle && !bottomUp) Fail("run-length pictures must be stored bottom-up");

    // Colour masks for 16 and 32 bits.
    std::uint32_t rMask = 0, gMask = 0, bMask = 0;
    std::size_t tableStart = kBmpFileHeaderSize + hsize;
    if (ih.compression == BI_BITFIELDS) {
        // With a bare 40-byte header the three masks follow it, so the colour table moves 12 bytes
        // on; in every case they are read at file offsets 54, 58 and 62.
        if (hsize == kBmpInfoHeaderSize) {
            if (size < tableStart + 12) Fail("bit-field masks are truncated");
            tableStart += 12;
        }
        auto u32 = [&](std::size_t o) {
            return std::uint32_t(data[o]) | (std::uint32_t(data[o + 1]) << 8) | (std::uint32_t(data[o + 2]) << 16) |
                   (std::uint32_t(data[o + 3]) << 24);
        };
        rMask = u32(kBmpFileHeaderSize + 40);
        gMask = u32(kBmpFileHeaderSize + 44);
        bMask = u32(kBmpFileHeaderSize + 48);
    } else if (bits == 16) {
        rMask = 0x7C00; gMask = 0x03E0; bMask = 0x001F;
    } else if (bits == 32) {
        rMask = 0x00FF0000; gMask = 0x0000FF00; bMask = 0x000000FF;
    }

    Raster bmp;
    if (bits <= 8) {
        const std::uint64_t maxColours = 1u << bits;
        // A colour count of 0 means the full table, e.g. 16 entries for 4 bits.
        const std::uint64_t colours = ih.colorsUsed ? ih.colorsUsed : maxColours;
        if (colours > maxColours) Fail("colour table larger than the bit count allows");
        if (tableStart + colours * 4 > size) Fail("colour table runs past the end of the file");
        bmp.palette().resize(colours);
        for (std::uint64_t i = 0; i < colours; ++i) {
            const std::uint8_t* e = data + tableStart + 4 * i;
            bmp.palette()[i] = MakeRgb(e[2], e[1], e[0]);
        }
    }
    // The offset must point inside the file, so `available` below is at least 1.
    if (fh.pixelOffset >= size) Fail("pixel data offset lies past the end of the file");
    const std::uint8_t* pix = data + fh.pixelOffset;
    const std::size_t available = size - fh.pixelOffset;
    const std::size_t stride = rowStride(w, bits);
    if (rle) {
        // A run pair fills at most 255 pixels; refuse sizes the data could never fill.
        if (std::uint64_t(w) * std::uint64_t(h) > std::uint64_t(available) * 256 + 256)
            Fail("run-length data too short for the picture size");
    } else if (CheckedMul(stride, std::uint64_t(h), ~std::uint64_t(0)) > available) {
        Fail("pixel data is truncated");
    }

    // Saved because assigning the new Raster below replaces the palette read above.
    const auto palette = bmp.palette();
    // Uncompressed rows are copied whole below; run-length data may leave pixels unset.
    bmp = rle ? Raster(int(w), int(h), pf) : Raster::forOverwrite(int(w), int(h), pf);
    bmp.palette() = palette;
    if (rle) {
        // Always bottom-up here: top-down run-length files were refused earlier.
        DecodeRle(pix, pix + available, bmp, ih.compression == BI_RLE4, true);
        return bmp;
    }
    for (std::int64_t r = 0; r < h; ++r) {
        const std::uint8_t* src = pix + std::size_t(r) * stride;
        std::uint8_t* dst = bmp.scanLine(int(bottomUp ? h - 1 - r : r));
        // These rows are copied as stored, rounded up to whole bytes: width 10 at 4 bits copies 5
        // bytes, leaving the row padding behind.
        if (bits <= 8 || bits == 24) {
            std::memcpy(dst, src, (std::size_t(w) * bits + 7) / 8);
        } else {
            const int bpp = bits / 8;
            for (std::int64_t x = 0; x < w; ++x) {
                // The little-endian pixel value is split by the masks into blue, green, red; bits
                // outside the three masks are dropped.
                std::uint32_t v = src[x * bpp] | (std::uint32_t(src[x * bpp + 1]) << 8);
                if (bpp == 4) v |= (std::uint32_t(src[x * bpp + 2]) << 16) | (std::uint32_t(src[x * bpp + 3]) << 24);
                dst[3 * x] = Channel(v, bMask);
                dst[3 * x + 1] = Channel(v, gMask);
                dst[3 * x + 2] = Channel(v, rMask);
            }
        }
    }
    return bmp;
}

Raster LoadBmpFile(const std::filesystem::path& path) {
    // The whole file is read into memory before decoding.
    const auto bytes = ReadFileBytes(path);
    return DecodeBmp(bytes.data(), bytes.size());
}

} // namespace kv
