// GIF still-image decoding: header, colour tables, extensions skipped up to the first
// image descriptor, whose data goes to the hook LZW decoder.
#include "formats/gif/gif_still_reader.h"

#include "formats/decoder_common.h"
#include "formats/picture_loader.h"

#include "core/limits.h"
#include "core/stream.h"
#include "formats/lzw_hooks.h"

#include <cstring>
#include <vector>

namespace kv {

namespace {

constexpr const char* kFormat = "GIF";

std::vector<Rgb> ReadTable(const std::uint8_t* data, std::size_t size, std::size_t& pos, int bits) {
    const std::size_t n = std::size_t(1) << bits;
    if (pos + 3 * n > size) DecodeFail(kFormat, "colour table is truncated");
    std::vector<Rgb> t(n);
    for (std::size_t i = 0; i < n; ++i) t[i] = MakeRgb(data[pos + 3 * i], data[pos + 3 * i + 1], data[pos + 3 * i + 2]);
    pos += 3 * n;
    return t;
}

} // namespace

Raster DecodeGifStill(const std::uint8_t* data, std::size_t size, PictureParams& params) {
    if (size < 13 || (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0))
        DecodeFail(kFormat, "not a GIF file");
    const GifDecompressProc lzw = params.gifDecompress ? params.gifDecompress : GifDecompressHook;
    if (!lzw) DecodeFail(kFormat, "no LZW decoder is installed");
    const int flags = data[10];
    std::size_t pos = 13;
    std::vector<Rgb> global;
    int globalBits = 0;
    if (flags & 0x80) {
        globalBits = (flags & 7) + 1;
        global = ReadTable(data, size, pos, globalBits);
    }
    bool transparent = false;
    int transparentIndex = 0;
    while (true) {
        if (pos >= size) DecodeFail(kFormat, "no image in the file");
        const std::uint8_t block = data[pos++];
        if (block == 0x3B) DecodeFail(kFormat, "no image in the file");
        if (block == 0x21) {
            if (pos >= size) DecodeFail(kFormat, "extension is truncated");
            const std::uint8_t label = data[pos++];
            if (label == 0xF9 && pos + 5 <= size && data[pos] >= 4) {
                transparent = (data[pos + 1] & 1) != 0;
                transparentIndex = data[pos + 4];
            }
            while (true) { // sub-blocks up to the empty one
                if (pos >= size) DecodeFail(kFormat, "extension is truncated");
                const std::uint8_t n = data[pos++];
                if (n == 0) break;
                pos += n;
            }
            continue;
        }
        if (block != 0x2C) DecodeFail(kFormat, "unknown block " + std::to_string(block));
        break;
    }
    if (pos + 9 > size) DecodeFail(kFormat, "image descriptor is truncated");
    const int left = Le16(data + pos), top = Le16(data + pos + 2), w = Le16(data + pos + 4), h = Le16(data + pos + 6);
    const int imageFlags = data[pos + 8];
    pos += 9;
    const bool interlaced = (imageFlags & 0x40) != 0;
    std::vector<Rgb> table = global;
    int bits = globalBits;
    if (imageFlags & 0x80) {
        bits = (imageFlags & 7) + 1;
        table = ReadTable(data, size, pos, bits);
    }
    if (table.empty()) { // no colour table at all: a grey ramp stands in
        bits = 8;
        table.resize(256);
        for (int i = 0; i < 256; ++i) table[i] = MakeRgb(std::uint8_t(i), std::uint8_t(i), std::uint8_t(i));
    }
    CheckPictureBudget(kFormat, w, h, 8, size - pos, kMaxLzwPixelsPerByte);

    std::vector<std::uint8_t> indices(std::size_t(w) * h, 0);
    MemoryStream stream(std::vector<std::uint8_t>(data + pos, data + size));
    lzw(stream, h, w, interlaced, indices.data());

    Raster out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int i = indices[std::size_t(y) * w + x];
            const Rgb c = i < int(table.size()) ? table[i] : kBlack;
            PutBgr(out, x, y, RedOf(c), GreenOf(c), BlueOf(c));
        }

    params.bitsPerSample = bits;
    params.samplesPerPixel = 1;
    params.gifVersion = std::string(reinterpret_cast<const char*>(data), 6);
    params.gifImageLeft = left;
    params.gifImageTop = top;
    params.gifInterlaced = interlaced;
    params.gifTransparent = transparent;
    if (transparent && transparentIndex < int(table.size())) {
        const Rgb c = table[transparentIndex];
        params.gifTransparentColor = {BlueOf(c), GreenOf(c), RedOf(c)};
    }
    if (data[11] < global.size()) {
        const Rgb c = global[data[11]];
        params.gifBackground = {BlueOf(c), GreenOf(c), RedOf(c)};
    }
    for (Rgb c : table) params.palette.push_back({BlueOf(c), GreenOf(c), RedOf(c)});
    params.paletteCount = int(table.size());
    return out;
}

} // namespace kv
