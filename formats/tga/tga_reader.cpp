// TGA decoding: header, identification skip, colour map, raw or run-length pixels
// (packets may cross rows, as older writers produce), then the origin flips.
#include "formats/tga/tga_reader.h"

#include "formats/decoder_common.h"
#include "formats/picture_loader.h"

#include <algorithm>
#include <vector>

namespace kv {

namespace {

constexpr const char* kFormat = "TGA";
constexpr std::size_t kHeaderSize = 18;

// The fixed 18-byte header; each field's comment gives the byte offset it is read from.
struct TgaHeader {
    int idLength;      // 0
    int colorMapType;  // 1: 1 when a colour map follows
    int imageType;     // 2: 1, 2, 3 raw; 9, 10, 11 run-length
    int mapFirst;      // 3
    int mapLength;     // 5
    int mapEntryBits;  // 7
    int width, height; // 12, 14
    int pixelBits;     // 16
    int descriptor;    // 17: bit 4 right-to-left, bit 5 top-to-bottom
};

// Bit 15 is ignored; each 5-bit channel is widened by copying its top bits into the low ones, so
// 31 becomes 255 and 16 becomes 132.
Rgb Colour16(std::uint16_t v) {
    auto five = [](int c) { return std::uint8_t((c << 3) | (c >> 2)); };
    return MakeRgb(five((v >> 10) & 31), five((v >> 5) & 31), five(v & 31));
}

} // namespace

Raster DecodeTga(const std::uint8_t* data, std::size_t size, PictureParams& params) {
    if (size < kHeaderSize) DecodeFail(kFormat, "header is truncated");
    TgaHeader h{data[0], data[1], data[2], Le16(data + 3), Le16(data + 5), data[7],
                 Le16(data + 12), Le16(data + 14), data[16], data[17]};
    // Bit 3 marks run-length, so types 9, 10 and 11 share base 1, 2 and 3 with their raw forms.
    const int base = h.imageType & ~8;
    const bool rle = (h.imageType & 8) != 0;
    if (h.imageType != 1 && h.imageType != 2 && h.imageType != 3 && h.imageType != 9 && h.imageType != 10 &&
        h.imageType != 11)
        DecodeFail(kFormat, "unsupported image type " + std::to_string(h.imageType));
    const int bits = h.pixelBits;
    // Colour-mapped pixels must be 8-bit indexes, true colour 15 to 32 bits, grey 8 bits or 1 bit,
    // and the 1-bit form only raw.
    const bool depthOk = base == 1   ? bits == 8
                         : base == 2 ? (bits == 15 || bits == 16 || bits == 24 || bits == 32)
                                     : (bits == 8 || (bits == 1 && !rle));
    if (!depthOk) DecodeFail(kFormat, "unsupported pixel depth " + std::to_string(bits));

    std::size_t pos = kHeaderSize + std::size_t(h.idLength);
    std::vector<Rgb> map;
    if (h.colorMapType == 1) {
        // 15- and 16-bit entries take two bytes; 32-bit entries take four, of which only the first
        // three are used.
        const int entryBytes = (h.mapEntryBits + 7) / 8;
        if (h.mapEntryBits != 15 && h.mapEntryBits != 16 && h.mapEntryBits != 24 && h.mapEntryBits != 32)
            DecodeFail(kFormat, "unsupported colour map entry size");
        if (pos + std::size_t(h.mapLength) * entryBytes > size) DecodeFail(kFormat, "colour map is truncated");
        map.resize(h.mapLength);
        for (int i = 0; i < h.mapLength; ++i) {
            const std::uint8_t* e = data + pos + std::size_t(i) * entryBytes;
            // Wider entries are stored blue, green, red.
            map[i] = entryBytes == 2 ? Colour16(Le16(e)) : MakeRgb(e[2], e[1], e[0]);
        }
        pos += std::size_t(h.mapLength) * entryBytes;
    } else if (base == 1) {
        DecodeFail(kFormat, "colour-mapped picture without a colour map");
    }
    // Catches an identification field that reaches past the file, which matters when no colour map
    // was read and checked.
    if (pos > size) DecodeFail(kFormat, "file is truncated");

    const int w = h.width, ht = h.height;
    const std::size_t available = size - pos;
    // One run packet can expand a single pixel value into up to 128 pixels, hence the larger
    // factor for run-length data.
    CheckPictureBudget(kFormat, w, ht, bits, available, rle ? 128.0 : 1.0);

    const bool oneBit = bits == 1;
    Raster out(w, ht, oneBit ? PixelFormat::Indexed1 : PixelFormat::Bgr24);
    // Index 0 is black and 1 white, so set bits come out white.
    if (oneBit) out.palette() = {kBlack, kWhite};
    const bool topDown = (h.descriptor & 0x20) != 0, rightToLeft = (h.descriptor & 0x10) != 0;
    // Without descriptor bit 5 rows are stored bottom first: with a height of 4, file row 0 lands
    // in raster row 3.
    auto rowOf = [&](int r) { return topDown ? r : ht - 1 - r; };
    auto colOf = [&](int c) { return rightToLeft ? w - 1 - c : c; };

    if (oneBit) {
        const std::size_t rowBytes = (std::size_t(w) + 7) / 8;
        if (rowBytes * ht > available) DecodeFail(kFormat, "pixel data is truncated");
        for (int r = 0; r < ht; ++r) {
            const std::uint8_t* src = data + pos + rowBytes * r;
            // Bits are read most significant first, and each file row is padded to whole bytes.
            for (int c = 0; c < w; ++c) out.setPixelIndex(colOf(c), rowOf(r), (src[c / 8] >> (7 - (c & 7))) & 1);
        }
    } else {
        const int pixelBytes = (bits + 7) / 8;
        auto colourOf = [&](const std::uint8_t* p) -> Rgb {
            switch (pixelBytes) {
            case 1: {
                if (base == 3) return MakeRgb(p[0], p[0], p[0]);
                // Indexes count from the map's first entry; any index outside the map gives black.
                const int i = int(p[0]) - h.mapFirst;
                return i >= 0 && i < int(map.size()) ? map[i] : kBlack;
            }
            case 2: return Colour16(Le16(p));
            default: return MakeRgb(p[2], p[1], p[0]);
            }
        };
        const std::uint8_t* p = data + pos;
        const std::uint8_t* end = data + size;
        // Pixels are counted across the whole picture rather than per row, so one packet may run
        // from the end of one row into the next.
        const std::int64_t total = std::int64_t(w) * ht;
        std::int64_t i = 0;
        auto put = [&](Rgb c) {
            const int r = int(i / w), col = int(i % w);
            PutBgr(out, colOf(col), rowOf(r), RedOf(c), GreenOf(c), BlueOf(c));
            ++i;
        };
        while (i < total) {
            if (!rle) {
                if (end - p < pixelBytes) DecodeFail(kFormat, "pixel data is truncated");
                put(colourOf(p));
                p += pixelBytes;
                continue;
            }
            if (p >= end) DecodeFail(kFormat, "run-length data is truncated");
            const int packet = *p++;
            // The low 7 bits hold the count minus one: 0x83 is a run of 4, 0x03 introduces four
            // raw pixels.
            const int count = (packet & 0x7F) + 1;
            if (packet & 0x80) {
                if (end - p < pixelBytes) DecodeFail(kFormat, "run-length data is truncated");
                const Rgb c = colourOf(p);
                p += pixelBytes;
                // Counts that reach past the last pixel are cut off there instead of failing.
                for (int k = 0; k < count && i < total; ++k) put(c);
            } else {
                for (int k = 0; k < count && i < total; ++k) {
                    if (end - p < pixelBytes) DecodeFail(kFormat, "run-length data is truncated");
                    put(colourOf(p));
                    p += pixelBytes;
                }
            }
        }
    }

    // Reports what the file held, not what the raster holds, since every file but a 1-bit one
    // becomes Bgr24.
    switch (base) {
    case 1:
        params.bitsPerSample = 8;
        params.samplesPerPixel = 1;
        // Each entry is built from blue, green and red, in that order.
        for (Rgb c : map) params.palette.push_back({BlueOf(c), GreenOf(c), RedOf(c)});
        params.paletteCount = int(map.size());
        break;
    case 2:
        // 15- and 16-bit pixels are reported as 5 bits per sample, and 32-bit ones as four
        // samples.
        params.bitsPerSample = bits <= 16 ? 5 : 8;
        params.samplesPerPixel = bits == 32 ? 4 : 3;
        break;
    default:
        params.bitsPerSample = bits;
        params.samplesPerPixel = 1;
        break;
    }
    return out;
}

} // namespace kv
