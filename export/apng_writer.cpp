/*
 * Builds an APNG byte stream in memory. Repeated frames are merged first, and each later frame is
 * cut to the rectangle that differs from the frame before it. Each frame or rectangle is
 * compressed by libpng into a standalone PNG in memory, then split back into its chunks. The first
 * frame supplies IHDR and IDAT. The IDAT data of later frames is rewrapped as fdAT, and one
 * sequence counter numbers every fcTL and fdAT in file order.
 */
#include "export/apng_writer.h"

#include "core/errors.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace kv {

namespace {

struct ChangeRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// The smallest rectangle holding every pixel where `a` and `b` differ (empty when none).
ChangeRect ChangedRect(const Raster& a, const Raster& b) {
    const int width = a.width(), height = a.height();
    const std::size_t rowBytes = std::size_t(width) * 3;
    int top = -1, bottom = -1;
    for (int y = 0; y < height; ++y) {
        if (std::memcmp(a.scanLine(y), b.scanLine(y), rowBytes) == 0) continue;
        if (top < 0) top = y;
        bottom = y;
    }
    // No differing row means the frames are equal, giving the all-zero, empty rectangle.
    if (top < 0) return {};
    int left = width, right = -1;
    for (int y = top; y <= bottom; ++y) {
        const std::uint8_t* p = a.scanLine(y);
        const std::uint8_t* q = b.scanLine(y);
        // Each row searches only outside the bounds already found: after one row sets left to 5,
        // later rows test only columns 0 to 4.
        for (int x = 0; x < left; ++x)
            if (std::memcmp(p + x * 3, q + x * 3, 3) != 0) {
                left = x;
                break;
            }
        for (int x = width - 1; x > right; --x)
            if (std::memcmp(p + x * 3, q + x * 3, 3) != 0) {
                right = x;
                break;
            }
    }
    // Both bounds are inclusive: left 2 and right 4 give width 3.
    return {left, top, right - left + 1, bottom - top + 1};
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    // Most significant byte first, as PNG stores every integer.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(v >> shift));
}
void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v));
}

void PutChunk(std::vector<std::uint8_t>& out, const char type[4], const std::vector<std::uint8_t>& data) {
    PutU32(out, std::uint32_t(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // The CRC covers the type and data but not the length, which is why start is taken after the
    // length; crc32(0, nullptr, 0) yields zlib's initial CRC value.
    PutU32(out, std::uint32_t(crc32(crc32(0, nullptr, 0), out.data() + start, uInt(out.size() - start))));
}

struct PngChunk {
    std::string type;
    std::vector<std::uint8_t> data;
};

// The chunks of a PNG that libpng writes for `rect` of `frame` (8-bit RGB).
std::vector<PngChunk> EncodePngChunks(const Raster& frame, const ChangeRect& rect) {
    std::vector<std::uint8_t> file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw WriteError("APNG: out of memory");
    }
    // A libpng error jumps back here; the structs are freed and the failure becomes a WriteError.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw WriteError("APNG: cannot compress a frame");
    }
    // The write callback appends to `file`, so the whole PNG ends up in memory; the flush callback
    // has nothing to do.
    png_set_write_fn(
        png, &file,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
            out->insert(out->end(), data, data + n);
        },
        [](png_structp) {});
    png_set_IHDR(png, info, png_uint_32(rect.width), png_uint_32(rect.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    // The raster's rows are stored blue first, so libpng is told to swap them into RGB order as it
    // writes.
    png_set_bgr(png);
    for (int y = 0; y < rect.height; ++y)
        png_write_row(png, const_cast<png_bytep>(frame.scanLine(rect.y + y) + std::size_t(rect.x) * 3));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);

    std::vector<PngChunk> chunks;
    // Skips the 8-byte signature; each chunk takes 4 bytes of length, 4 of type, its data and a
    // 4-byte CRC, hence 12 + length. The CRC is dropped because PutChunk computes a new one.
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::uint32_t length = (std::uint32_t(file[at]) << 24) | (std::uint32_t(file[at + 1]) << 16) |
                                     (std::uint32_t(file[at + 2]) << 8) | file[at + 3];
        PngChunk c;
        c.type.assign(reinterpret_cast<const char*>(&file[at + 4]), 4);
        c.data.assign(file.begin() + std::ptrdiff_t(at + 8), file.begin() + std::ptrdiff_t(at + 8 + length));
        chunks.push_back(std::move(c));
        at += 12 + length;
    }
    return chunks;
}

std::vector<std::uint8_t> FrameControl(std::uint32_t sequence, const ChangeRect& rect, int delayMs) {
    std::vector<std::uint8_t> d;
    PutU32(d, sequence);
    PutU32(d, std::uint32_t(rect.width));
    PutU32(d, std::uint32_t(rect.height));
    PutU32(d, std::uint32_t(rect.x));
    PutU32(d, std::uint32_t(rect.y));
    // Delays past 65535 ms are kept in hundredths.
    if (delayMs <= 65535) {
        PutU16(d, std::uint16_t(delayMs));
        PutU16(d, 1000);
    } else {
        PutU16(d, std::uint16_t(std::min(delayMs / 10, 65535)));
        PutU16(d, 100);
    }
    d.push_back(0); // dispose: none (the next frame draws over this one)
    d.push_back(0); // blend: source (the rectangle's pixels replace those below)
    return d;
}

} // namespace

std::vector<std::uint8_t> EncodeApng(const AnimationClip& source, int loop) {
    const AnimationClip clip = MergeRepeatedFrames(source);
    if (clip.frames.empty()) throw WriteError("APNG: no frames to write");
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::uint32_t sequence = 0;
    for (std::size_t i = 0; i < clip.frames.size(); ++i) {
        const Raster& frame = clip.frames[i];
        ChangeRect rect{0, 0, frame.width(), frame.height()};
        // The first frame is written whole; later ones cover only what changed since the previous
        // merged frame.
        if (i > 0) rect = ChangedRect(clip.frames[i - 1], frame);
        const std::vector<PngChunk> chunks = EncodePngChunks(frame, rect);
        if (i == 0) {
            for (const PngChunk& c : chunks)
                if (c.type == "IHDR") PutChunk(out, "IHDR", c.data);
            std::vector<std::uint8_t> actl;
            PutU32(actl, std::uint32_t(clip.frames.size()));
            // A negative loop count is stored as 0, which plays for ever.
            PutU32(actl, std::uint32_t(std::max(loop, 0)));
            PutChunk(out, "acTL", actl);
        }
        PutChunk(out, "fcTL", FrameControl(sequence++, rect, clip.delaysMs[i]));
        for (const PngChunk& c : chunks) {
            if (c.type != "IDAT") continue;
            // The first frame's data stays IDAT, after its fcTL, so it is both animation frame 0
            // and the picture that viewers without animation show.
            if (i == 0) {
                PutChunk(out, "IDAT", c.data);
            } else {
                std::vector<std::uint8_t> fdat;
                PutU32(fdat, sequence++);
                fdat.insert(fdat.end(), c.data.begin(), c.data.end());
                PutChunk(out, "fdAT", fdat);
            }
        }
    }
    PutChunk(out, "IEND", {});
    return out;
}

} // namespace kv
