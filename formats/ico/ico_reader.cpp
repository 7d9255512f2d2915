// ICO and CUR decoding: pick the largest directory entry, then decode its PNG or its
// XOR bitmap and AND mask.
#include "formats/ico/ico_reader.h"

#include "formats/decoder_common.h"
#include "formats/picture_loader.h"
#include "formats/png/png_reader.h"

#include <algorithm>
#include <vector>

namespace kv {

namespace {

constexpr const char* kFormat = "icon";

struct IconEntry {
    int width, height;   // 0 in the directory means 256
    int bitCount;        // bit count of the directory (planes/bit count for icons)
    std::uint32_t bytes; // size of the image data
    std::uint32_t offset;
};

} // namespace

Raster DecodeIcon(const std::uint8_t* data, std::size_t size, bool cursor, PictureParams& params) {
    if (size < 6 || Le16(data) != 0 || (Le16(data + 2) != 1 && Le16(data + 2) != 2))
        DecodeFail(kFormat, "not an icon or cursor file");
    (void)cursor; // files named .cur that carry type 1 (and the reverse) are common; accept both
    const int count = Le16(data + 4);
    if (count == 0) DecodeFail(kFormat, "no images");
    if (6 + std::size_t(count) * 16 > size) DecodeFail(kFormat, "directory is truncated");
    int best = -1;
    IconEntry chosen{};
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* e = data + 6 + 16 * i;
        IconEntry en{e[0] ? e[0] : 256, e[1] ? e[1] : 256, Le16(e + 6), Le32(e + 8), Le32(e + 12)};
        if (en.offset >= size || en.bytes > size - en.offset) continue; // entry outside the file
        const std::int64_t area = std::int64_t(en.width) * en.height, bestArea = std::int64_t(chosen.width) * chosen.height;
        if (best < 0 || area > bestArea || (area == bestArea && en.bitCount > chosen.bitCount)) {
            best = i;
            chosen = en;
        }
    }
    if (best < 0) DecodeFail(kFormat, "every image lies outside the file");
    const std::uint8_t* p = data + chosen.offset;
    const std::size_t n = chosen.bytes;

    static const std::uint8_t kPng[4] = {137, 'P', 'N', 'G'};
    if (n >= 4 && std::equal(kPng, kPng + 4, p)) return DecodePng(p, n, params);

    if (n < 40) DecodeFail(kFormat, "image header is truncated");
    const std::uint32_t headerSize = Le32(p);
    const std::int32_t w = std::int32_t(Le32(p + 4)), h2 = std::int32_t(Le32(p + 8));
    const int bits = Le16(p + 14);
    const std::uint32_t compression = Le32(p + 16), used = Le32(p + 32);
    if (headerSize < 40 || headerSize > n) DecodeFail(kFormat, "invalid image header");
    if (compression != 0) DecodeFail(kFormat, "compressed icon bitmaps are not supported");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        DecodeFail(kFormat, "unsupported bit count " + std::to_string(bits));
    const std::int64_t h = h2 / 2; // XOR bitmap and AND mask stacked
    if (w <= 0 || h <= 0) DecodeFail(kFormat, "invalid image size");
    std::size_t pos = headerSize;
    std::vector<Rgb> pal;
    if (bits <= 8) {
        const std::uint32_t colours = used && used <= (1u << bits) ? used : (1u << bits);
        if (pos + std::size_t(colours) * 4 > n) DecodeFail(kFormat, "colour table is truncated");
        for (std::uint32_t i = 0; i < colours; ++i) pal.push_back(MakeRgb(p[pos + 4 * i + 2], p[pos + 4 * i + 1], p[pos + 4 * i]));
        pos += std::size_t(colours) * 4;
    }
    const std::size_t xorStride = ((std::size_t(w) * bits + 31) / 32) * 4, andStride = ((std::size_t(w) + 31) / 32) * 4;
    CheckPictureBudget(kFormat, w, h, bits, n - pos, 1.0);
    if (xorStride * h > n - pos) DecodeFail(kFormat, "pixel data is truncated");
    const std::uint8_t* xorRows = p + pos;
    // Some writers leave the AND mask out of 32-bit images; alpha alone decides then.
    const bool haveMask = xorStride * h + andStride * h <= n - pos;
    if (!haveMask && bits != 32) DecodeFail(kFormat, "mask is truncated");
    const std::uint8_t* andRows = xorRows + xorStride * h;

    bool anyAlpha = false;
    if (bits == 32)
        for (std::int64_t y = 0; y < h && !anyAlpha; ++y)
            for (std::int32_t x = 0; x < w; ++x)
                if (xorRows[y * xorStride + 4 * x + 3]) {
                    anyAlpha = true;
                    break;
                }

    Raster out(w, int(h));
    for (std::int64_t fy = 0; fy < h; ++fy) { // rows bottom-up in the file
        const std::uint8_t* row = xorRows + fy * xorStride;
        const int y = int(h - 1 - fy);
        for (std::int32_t x = 0; x < w; ++x) {
            int r, g, b, a = 255;
            if (bits <= 8) {
                const int index = bits == 8   ? row[x]
                                  : bits == 4 ? ((x & 1) ? row[x / 2] & 15 : row[x / 2] >> 4)
                                              : (row[x / 8] >> (7 - (x & 7))) & 1;
                const Rgb c = index < int(pal.size()) ? pal[index] : kBlack;
                r = RedOf(c), g = GreenOf(c), b = BlueOf(c);
            } else {
                const std::uint8_t* s = row + std::size_t(x) * (bits / 8);
                b = s[0], g = s[1], r = s[2];
                if (bits == 32 && anyAlpha) a = s[3];
            }
            // The mask is drawn as Windows draws icons: (white AND mask) XOR image, so a
            // masked black pixel shows white and a masked colour shows inverted.
            if (haveMask && !(bits == 32 && anyAlpha) && ((andRows[fy * andStride + x / 8] >> (7 - (x & 7))) & 1))
                r = 255 - r, g = 255 - g, b = 255 - b;
            auto over = [a](int c) { return std::uint8_t((c * a + 255 * (255 - a) + 127) / 255); };
            PutBgr(out, x, y, over(r), over(g), over(b));
        }
    }
    params.bitsPerSample = bits <= 8 ? bits : 8;
    params.samplesPerPixel = bits <= 8 ? 1 : bits / 8;
    for (Rgb c : pal) params.palette.push_back({BlueOf(c), GreenOf(c), RedOf(c)});
    params.paletteCount = int(pal.size());
    return out;
}

} // namespace kv
