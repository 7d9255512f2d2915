// giflib read and write helpers for the composer's tests; reading goes through the GIF
// tests' giflib adapter.
#include "tests/composer/gif_oracle.h"

#include "tests/gif/giflib_oracle.h"
#include "tests/support/test_support.h"

#include <cstring>
#include <gif_lib.h>

namespace kv::test {

// Copies giflib's decoding into DecodedGif and turns each frame's indices into r, g, b bytes; when
// giflib fails, only ok and error are filled and frames stays empty.
DecodedGif DecodeWithGiflib(const std::vector<std::uint8_t>& file) {
    const OracleGif gif = GiflibDecode(file);
    DecodedGif out;
    out.ok = gif.ok;
    out.error = gif.error;
    if (!gif.ok) return out;
    out.screenWidth = gif.screenWidth;
    out.screenHeight = gif.screenHeight;
    for (const OracleImage& image : gif.images) {
        DecodedFrame f;
        f.left = image.left;
        f.top = image.top;
        f.width = image.width;
        f.height = image.height;
        // A frame's own table wins over the global one; an index with no entry in the chosen table
        // comes out as black (0, 0, 0) instead of reading past the table.
        const std::vector<std::uint8_t>& map = image.localMap.empty() ? gif.globalMap : image.localMap;
        // The count is capped by both width x height and the stored indices, so short pixel data
        // gives a shorter rgb and nothing is read beyond the vector.
        for (std::size_t p = 0; p < std::size_t(f.width) * std::size_t(f.height) && p < image.pixels.size(); ++p) {
            const std::size_t idx = image.pixels[p];
            if (idx * 3 + 2 < map.size()) f.rgb.insert(f.rgb.end(), {map[idx * 3], map[idx * 3 + 1], map[idx * 3 + 2]});
            else f.rgb.insert(f.rgb.end(), {0, 0, 0});
        }
        // Sub-blocks that continue an extension are left out of extensionCodes; they only set
        // loopCount after an earlier NETSCAPE2.0 block set loop and when their first byte is 1,
        // read little-endian: bytes {1, 0, 1} give 256.
        for (const OracleExtension& b : image.extensions) {
            if (b.function == CONTINUE_EXT_FUNC_CODE) {
                if (f.loop && b.bytes.size() >= 3 && b.bytes[0] == 1) f.loopCount = b.bytes[1] | (b.bytes[2] << 8);
                continue;
            }
            f.extensionCodes.push_back(b.function);
            if (b.function == APPLICATION_EXT_FUNC_CODE && b.bytes.size() == 11 &&
                std::memcmp(b.bytes.data(), "NETSCAPE2.0", 11) == 0)
                f.loop = true;
            if (b.function == GRAPHICS_EXT_FUNC_CODE) {
                GraphicsControlBlock gcb;
                // giflib unpacks the graphic control block; a later one in the same frame
                // overwrites the delay of an earlier one.
                DGifExtensionToGCB(b.bytes.size(), b.bytes.data(), &gcb);
                f.delay = gcb.DelayTime;
            }
        }
        out.frames.push_back(std::move(f));
    }
    return out;
}

DecodedGif DecodeWithGiflib(const std::filesystem::path& file) { return DecodeWithGiflib(ReadAll(file)); }

// Entry i is (i, 255 - i, i / 2): entry 10 is (10, 245, 5), so different indices give different
// colours for the tests to tell apart.
Rgb OracleTableColour(int i) { return MakeRgb(std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i / 2)); }

void WriteWithGiflib(const std::filesystem::path& file, int screenW, int screenH,
                     const std::vector<EncodedFrame>& frames) {
    int err = 0;
    // False lets giflib write over an existing file instead of failing.
    GifFileType* gif = EGifOpenFileName(file.c_str(), false, &err);
    if (!gif) throw std::runtime_error("EGifOpenFileName failed");
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = {RedOf(OracleTableColour(i)), GreenOf(OracleTableColour(i)), BlueOf(OracleTableColour(i))};
    ColorMapObject* map = GifMakeMapObject(256, colours);
    // True selects the GIF89 version in the header.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, screenW, screenH, 8, 0, map);
    for (const EncodedFrame& f : frames) {
        // No local table (nullptr) and no interlacing, so every frame indexes the 256-entry global
        // table set just above.
        EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, false, nullptr);
        std::vector<GifPixelType> row(std::size_t(f.width));
        for (int y = 0; y < f.height; ++y) {
            // Row y starts at y x width in f.pixels, so pixels must hold width x height indices,
            // top row first.
            std::memcpy(row.data(), f.pixels.data() + std::size_t(y) * f.width, std::size_t(f.width));
            EGifPutLine(gif, row.data(), f.width);
        }
    }
    EGifCloseFile(gif, &err);
    GifFreeMapObject(map);
}

// Same layout as DecodedFrame::rgb (rows from the top, three bytes a pixel), so the two vectors
// compare directly.
std::vector<std::uint8_t> PaletteRgb(const Raster& reduced) {
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < reduced.height(); ++y)
        for (int x = 0; x < reduced.width(); ++x) {
            const Rgb c = reduced.pixelColor(x, y);
            rgb.insert(rgb.end(), {RedOf(c), GreenOf(c), BlueOf(c)});
        }
    return rgb;
}

} // namespace kv::test
