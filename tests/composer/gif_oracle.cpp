// giflib read and write helpers for the composer's tests.
#include "tests/composer/gif_oracle.h"

#include "tests/support/test_support.h"

#include <cstring>
#include <gif_lib.h>

namespace kv::test {

namespace {
struct MemReader {
    const std::vector<std::uint8_t>* data;
    std::size_t pos = 0;
};
int ReadMem(GifFileType* gif, GifByteType* buf, int n) {
    auto* r = static_cast<MemReader*>(gif->UserData);
    const std::size_t left = r->data->size() - r->pos;
    const std::size_t take = std::min<std::size_t>(left, std::size_t(n));
    std::memcpy(buf, r->data->data() + r->pos, take);
    r->pos += take;
    return int(take);
}
} // namespace

DecodedGif DecodeWithGiflib(const std::vector<std::uint8_t>& file) {
    DecodedGif out;
    MemReader reader{&file};
    int err = 0;
    GifFileType* gif = DGifOpen(&reader, ReadMem, &err);
    if (!gif) {
        out.error = GifErrorString(err);
        return out;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        out.error = GifErrorString(gif->Error);
        DGifCloseFile(gif, &err);
        return out;
    }
    out.screenWidth = gif->SWidth;
    out.screenHeight = gif->SHeight;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& s = gif->SavedImages[i];
        DecodedFrame f;
        f.left = s.ImageDesc.Left;
        f.top = s.ImageDesc.Top;
        f.width = s.ImageDesc.Width;
        f.height = s.ImageDesc.Height;
        const ColorMapObject* map = s.ImageDesc.ColorMap ? s.ImageDesc.ColorMap : gif->SColorMap;
        for (int p = 0; p < f.width * f.height; ++p) {
            const int idx = s.RasterBits[p];
            const GifColorType c = map && idx < map->ColorCount ? map->Colors[idx] : GifColorType{0, 0, 0};
            f.rgb.insert(f.rgb.end(), {c.Red, c.Green, c.Blue});
        }
        for (int e = 0; e < s.ExtensionBlockCount; ++e) {
            const ExtensionBlock& b = s.ExtensionBlocks[e];
            if (b.Function == CONTINUE_EXT_FUNC_CODE) {
                if (f.loop && b.ByteCount >= 3 && b.Bytes[0] == 1) f.loopCount = b.Bytes[1] | (b.Bytes[2] << 8);
                continue;
            }
            f.extensionCodes.push_back(b.Function);
            if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
                std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0)
                f.loop = true;
            if (b.Function == GRAPHICS_EXT_FUNC_CODE) {
                GraphicsControlBlock gcb;
                DGifExtensionToGCB(b.ByteCount, b.Bytes, &gcb);
                f.delay = gcb.DelayTime;
            }
        }
        out.frames.push_back(std::move(f));
    }
    DGifCloseFile(gif, &err);
    out.ok = true;
    return out;
}

DecodedGif DecodeWithGiflib(const std::filesystem::path& file) { return DecodeWithGiflib(ReadAll(file)); }

Rgb OracleTableColour(int i) { return MakeRgb(std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i / 2)); }

void WriteWithGiflib(const std::filesystem::path& file, int screenW, int screenH,
                     const std::vector<EncodedFrame>& frames) {
    int err = 0;
    GifFileType* gif = EGifOpenFileName(file.c_str(), false, &err);
    if (!gif) throw std::runtime_error("EGifOpenFileName failed");
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = {RedOf(OracleTableColour(i)), GreenOf(OracleTableColour(i)), BlueOf(OracleTableColour(i))};
    ColorMapObject* map = GifMakeMapObject(256, colours);
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, screenW, screenH, 8, 0, map);
    for (const EncodedFrame& f : frames) {
        EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, false, nullptr);
        std::vector<GifPixelType> row(std::size_t(f.width));
        for (int y = 0; y < f.height; ++y) {
            std::memcpy(row.data(), f.pixels.data() + std::size_t(y) * f.width, std::size_t(f.width));
            EGifPutLine(gif, row.data(), f.width);
        }
    }
    EGifCloseFile(gif, &err);
    GifFreeMapObject(map);
}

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
