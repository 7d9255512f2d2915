// PCX decoding: header, palettes, run-length plane lines (runs carry over to the next
// line), and the five plane layouts.
#include "formats/pcx/pcx_reader.h"

#include "formats/decoder_common.h"
#include "formats/picture_loader.h"

#include "core/limits.h"

#include <algorithm>
#include <vector>

namespace kv {

namespace {

constexpr std::size_t kHeaderSize = 128;

// The PCX header fields we use, at their little-endian offsets.
struct PcxHeader {
    std::uint8_t manufacturer; // 0: always 10
    std::uint8_t encoding;     // 2: 0 none, 1 run-length
    std::uint8_t bitsPerPixel; // 3: bits per pixel per plane
    int xMin, yMin, xMax, yMax; // 4, 6, 8, 10
    int dpiX, dpiY;             // 12, 14
    const std::uint8_t* palette16; // 16: 16 x (red, green, blue)
    int planes;                 // 65
    int bytesPerLine;           // 66: per plane
};

PcxHeader ParseHeader(const std::uint8_t* p) {
    PcxHeader h;
    h.manufacturer = p[0];
    h.encoding = p[2];
    h.bitsPerPixel = p[3];
    h.xMin = Le16(p + 4);
    h.yMin = Le16(p + 6);
    h.xMax = Le16(p + 8);
    h.yMax = Le16(p + 10);
    h.dpiX = Le16(p + 12);
    h.dpiY = Le16(p + 14);
    h.palette16 = p + 16;
    h.planes = p[65];
    h.bytesPerLine = Le16(p + 66);
    return h;
}

// Run-length plane lines; a run longer than the line spills into the next one.
class PcxLineReader {
public:
    PcxLineReader(const std::uint8_t* p, const std::uint8_t* end, bool rle) : p_(p), end_(end), rle_(rle) {}
    // Fills `line` with n bytes; false when the data runs short.
    bool next(std::uint8_t* line, int n) {
        int i = 0;
        while (i < n) {
            if (pending_ > 0) {
                const int k = std::min(pending_, n - i);
                std::fill_n(line + i, k, value_);
                i += k;
                pending_ -= k;
                continue;
            }
            if (p_ >= end_) return false;
            const std::uint8_t b = *p_++;
            if (rle_ && b >= 0xC0) {
                if (p_ >= end_) return false;
                value_ = *p_++;
                pending_ = b & 0x3F;
            } else {
                line[i++] = b;
            }
        }
        return true;
    }

private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
    bool rle_;
    int pending_ = 0;         // copies of value_ still owed
    std::uint8_t value_ = 0;
};

} // namespace

std::optional<Raster> DecodePcx(const std::uint8_t* data, std::size_t size, PictureParams& params) {
    if (size < kHeaderSize) return std::nullopt;
    const PcxHeader h = ParseHeader(data);
    if (h.manufacturer != 10 || h.bitsPerPixel > 8 || (h.encoding != 0 && h.encoding != 1)) return std::nullopt;
    const int width = h.xMax - h.xMin + 1, height = h.yMax - h.yMin + 1;
    if (width <= 0 || height <= 0) return std::nullopt;
    const int bpp = h.bitsPerPixel, planes = h.planes;
    const bool oneBit = planes == 1 && bpp == 1;
    const bool layoutKnown = (planes == 1 && (bpp == 1 || bpp == 4 || bpp == 8)) || (planes == 3 && bpp == 8) ||
                             (planes == 4 && bpp == 1);
    if (!layoutKnown) return std::nullopt;
    // A line too short for its pixels would make us read past it.
    if (std::int64_t(h.bytesPerLine) * 8 < std::int64_t(width) * bpp) return std::nullopt;

    const std::uint8_t* body = data + kHeaderSize;
    std::size_t bodySize = size - kHeaderSize;
    std::vector<Rgb> pal256;
    if (planes == 1 && bpp > 4) {
        if (bodySize < 769) return std::nullopt;
        const std::uint8_t* t = data + size - 768;
        pal256.resize(256);
        for (int i = 0; i < 256; ++i) pal256[i] = MakeRgb(t[3 * i], t[3 * i + 1], t[3 * i + 2]);
        bodySize -= 769; // the palette and the marker byte before it are not picture data
    }
    std::vector<Rgb> pal16(16);
    for (int i = 0; i < 16; ++i) pal16[i] = MakeRgb(h.palette16[3 * i], h.palette16[3 * i + 1], h.palette16[3 * i + 2]);

    // Each 2 bytes of run-length data give at most 63 line bytes.
    const double ratio = h.encoding ? 31.5 : 1.0;
    if (double(h.bytesPerLine) * planes * height > double(bodySize) * ratio + 64) return std::nullopt;
    if (double(rowStride(width, 24)) * double(height) > double(kMaxPictureBytes)) return std::nullopt;

    Raster out(width, height, oneBit ? PixelFormat::Indexed1 : PixelFormat::Bgr24);
    if (oneBit) {
        // Files whose header palette says nothing (both entries equal) are black on white.
        if (pal16[0] != pal16[1])
            out.palette() = {pal16[0], pal16[1]};
        else
            out.palette() = {kBlack, kWhite};
    }
    PcxLineReader reader(body, body + bodySize, h.encoding == 1);
    std::vector<std::uint8_t> lines(std::size_t(h.bytesPerLine) * planes);
    for (int y = 0; y < height; ++y) {
        for (int p = 0; p < planes; ++p)
            if (!reader.next(lines.data() + std::size_t(p) * h.bytesPerLine, h.bytesPerLine)) return std::nullopt;
        const std::uint8_t* l0 = lines.data();
        if (oneBit) {
            std::copy_n(l0, (width + 7) / 8, out.scanLine(y));
        } else if (planes == 1 && bpp == 8) {
            for (int x = 0; x < width; ++x) {
                const Rgb c = pal256[l0[x]];
                PutBgr(out, x, y, RedOf(c), GreenOf(c), BlueOf(c));
            }
        } else if (planes == 1 && bpp == 4) {
            for (int x = 0; x < width; ++x) {
                const Rgb c = pal16[(x & 1) ? (l0[x / 2] & 0x0F) : (l0[x / 2] >> 4)];
                PutBgr(out, x, y, RedOf(c), GreenOf(c), BlueOf(c));
            }
        } else if (planes == 3) {
            const std::uint8_t *r = l0, *g = l0 + h.bytesPerLine, *b = l0 + 2 * h.bytesPerLine;
            for (int x = 0; x < width; ++x) PutBgr(out, x, y, r[x], g[x], b[x]);
        } else { // four 1-bit planes
            for (int x = 0; x < width; ++x) {
                int index = 0;
                for (int p = 0; p < 4; ++p)
                    index |= ((l0[std::size_t(p) * h.bytesPerLine + x / 8] >> (7 - (x & 7))) & 1) << p;
                const Rgb c = pal16[index];
                PutBgr(out, x, y, RedOf(c), GreenOf(c), BlueOf(c));
            }
        }
    }

    params.dpiX = h.dpiX;
    params.dpiY = h.dpiY;
    if (planes == 4 && bpp == 1) {
        params.bitsPerSample = 4;
        params.samplesPerPixel = 1;
    } else {
        params.bitsPerSample = bpp;
        params.samplesPerPixel = planes;
    }
    const std::vector<Rgb>* pal = oneBit ? &out.palette() : planes == 3 ? nullptr : bpp == 8 ? &pal256 : &pal16;
    if (pal) {
        for (Rgb c : *pal) params.palette.push_back({BlueOf(c), GreenOf(c), RedOf(c)});
        params.paletteCount = int(params.palette.size());
    }
    return out;
}

} // namespace kv
