// Single-image GIF output. The pixels go to the LZW routine in one call, so progress is
// counted while the rows are mapped to palette indices.
#include "formats/gif/gif_still_writer.h"

#include "core/stream.h"
#include "palette/black_white.h"
#include "formats/picture_loader.h"
#include "palette/quantizer.h"
#include "formats/lzw_hooks.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

namespace kv {

namespace {

constexpr std::uint8_t kExtension = 0x21, kGraphicControl = 0xF9, kComment = 0xFE;
constexpr std::uint8_t kImageSeparator = 0x2C, kTrailer = 0x3B;
constexpr std::uint8_t kGlobalTable = 0x80, kInterlacedImage = 0x40;
constexpr std::uint8_t kRestoreToBackground = 2 << 2;

// The first entry with the smallest sum of channel differences.
int NearestIndex(const std::vector<Rgb>& palette, const BgrTriple& c) {
    int best = 0, bestDistance = 1 << 30;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const int d = std::abs(RedOf(palette[i]) - c.red) + std::abs(GreenOf(palette[i]) - c.green) +
                      std::abs(BlueOf(palette[i]) - c.blue);
        if (d < bestDistance) bestDistance = d, best = int(i);
    }
    return best;
}

} // namespace

bool WriteGifStill(Stream& s, const Raster& picture, const PictureParams& params, const WriteProgress& progress) {
    CheckPictureFits("GIF", picture, 65535);
    const int bits = std::clamp(params.bitsPerSample, 1, 8);
    const int colours = 1 << bits;
    const int w = picture.width(), h = picture.height();
    RowProgress rows(progress, h);

    std::vector<Rgb> palette;
    std::vector<std::uint8_t> pixels(std::size_t(w) * h);
    int background = 0, transparent = 0;
    if (bits == 1) {
        const Raster bw = ConvertToBlackWhite(picture);
        palette = {kBlack, kWhite};
        for (int y = 0; y < h; ++y) {
            if (rows.aborted()) return false;
            for (int x = 0; x < w; ++x) pixels[std::size_t(y) * w + x] = std::uint8_t(bw.pixelIndex(x, y));
            if (!rows.next()) return false;
        }
        background = NearestIndex(palette, params.gifBackground);
        transparent = NearestIndex(palette, params.gifTransparentColor);
    } else {
        const Raster image = As24Bit(picture);
        const ColorQuantizer q(image, colours);
        palette = q.palette();
        if (rows.aborted()) return false;
        pixels = MapToIndices(q, image);
        for (int y = 0; y < h; ++y)
            if (!rows.next()) return false;
        const auto& bg = params.gifBackground;
        const auto& tc = params.gifTransparentColor;
        background = q.index(bg.red, bg.green, bg.blue);
        transparent = q.index(tc.red, tc.green, tc.blue);
    }

    std::vector<std::uint8_t> head;
    auto u16 = [&](unsigned v) { head.insert(head.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); };
    std::string signature = params.gifVersion.substr(0, 6);
    signature.resize(6, ' ');
    head.insert(head.end(), signature.begin(), signature.end());
    u16(unsigned(w));
    u16(unsigned(h));
    head.push_back(std::uint8_t(kGlobalTable | (bits - 1) << 4 | (bits - 1)));
    head.push_back(std::uint8_t(background));
    head.push_back(0);
    for (int i = 0; i < colours; ++i) {
        const Rgb c = i < int(palette.size()) ? palette[std::size_t(i)] : kBlack;
        head.insert(head.end(), {RedOf(c), GreenOf(c), BlueOf(c)});
    }
    head.insert(head.end(), {kExtension, kGraphicControl, 4,
                             std::uint8_t((params.gifTransparent ? 1 : 0) | kRestoreToBackground)});
    u16(params.gifDelay);
    head.push_back(std::uint8_t(transparent));
    head.push_back(0);
    head.push_back(kImageSeparator);
    u16(unsigned(params.gifImageLeft));
    u16(unsigned(params.gifImageTop));
    u16(unsigned(w));
    u16(unsigned(h));
    head.push_back(params.gifInterlaced ? kInterlacedImage : 0);
    s.write(head.data(), head.size());

    const GifCompressProc lzw = params.gifCompress ? params.gifCompress : GifCompressHook;
    if (!lzw) return false;
    lzw(s, h, w, params.gifInterlaced, pixels.data(), bits);

    std::vector<std::uint8_t> tail = {kExtension, kComment};
    for (const std::string& comment : params.gifComments) {
        // A sub-block holds at most 255 characters; longer comments take several.
        for (std::size_t at = 0; at < comment.size(); at += 255) {
            const std::size_t n = std::min<std::size_t>(255, comment.size() - at);
            tail.push_back(std::uint8_t(n));
            tail.insert(tail.end(), comment.begin() + std::ptrdiff_t(at), comment.begin() + std::ptrdiff_t(at + n));
        }
    }
    tail.push_back(0);
    tail.push_back(kTrailer);
    s.write(tail.data(), tail.size());
    return true;
}

} // namespace kv
