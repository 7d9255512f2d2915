// Single-image GIF output through the GIF document's writer. The pixels are compressed in
// one call, so progress is counted while the rows are mapped to palette indices.
#include "formats/gif/gif_still_writer.h"

#include "core/stream.h"
#include "formats/picture_loader.h"
#include "gif/gif_document.h"
#include "palette/black_white.h"
#include "palette/quantizer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

namespace kv {

namespace {

// Bit 6 of the image descriptor's packed fields, the GIF interlace flag.
constexpr std::uint8_t kInterlacedImage = 0x40;
// Disposal method 2 (restore to background), shifted into bits 2 to 4 of the graphic control
// extension's packed byte.
constexpr std::uint8_t kRestoreToBackground = 2 << 2;

// The first entry with the smallest sum of channel differences.
int NearestIndex(const std::vector<Rgb>& palette, const BgrTriple& c) {
    // The start value lies above any possible sum, which is at most 3 × 255 = 765. The strict
    // comparison keeps the earliest entry on a tie. With {black, white} and (100,100,100), black
    // scores 300 and white 465, so the result is 0.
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
    // Out-of-range depths are pulled in, so 0 becomes 1 and 12 becomes 8. The colour table then
    // holds 2^bits entries, for example 256 at 8 bits.
    const int bits = std::clamp(params.bitsPerSample, 1, 8);
    const int colours = 1 << bits;
    const int w = picture.width(), h = picture.height();
    RowProgress rows(progress, h);

    std::vector<Rgb> palette;
    std::vector<std::uint8_t> pixels(std::size_t(w) * h);
    int background = 0, transparent = 0;
    // Each black-and-white pixel index is stored as it is, so it indexes the two-entry palette
    // below directly.
    if (bits == 1) {
        const Raster bw = ConvertToBlackWhite(picture);
        palette = {kBlack, kWhite};
        for (int y = 0; y < h; ++y) {
            // Every abort returns before the document is built, so nothing reaches the stream.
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
        // The pixels are mapped in one call, so abort is only seen before mapping; the loop after
        // it just reports the rows as done.
        if (rows.aborted()) return false;
        pixels = MapToIndices(q, image);
        for (int y = 0; y < h; ++y)
            if (!rows.next()) return false;
        const auto& bg = params.gifBackground;
        const auto& tc = params.gifTransparentColor;
        // Background and transparent colours get the quantizer's index for them, not a search of
        // the palette.
        background = q.index(bg.red, bg.green, bg.blue);
        transparent = q.index(tc.red, tc.green, tc.blue);
    }

    // One image with its graphic control extension, then an empty image that carries the
    // comment extension behind it, written as a document with the still coder.
    GifDocument doc;
    doc.lzwCoder = GifLzwCoder::Still;
    doc.keepVersion = true;
    // The version text is cut or space-padded to six characters and split in halves. "GIF89a"
    // gives "GIF" and "89a"; a three-character "GIF" gives "GIF" and three spaces.
    std::string signature = params.gifVersion.substr(0, 6);
    signature.resize(6, ' ');
    std::copy_n(signature.begin(), 3, doc.header.signature.begin());
    std::copy_n(signature.begin() + 3, 3, doc.header.version.begin());
    // The casts keep the size, since it was checked against 65535 on entry.
    doc.header.screenWidth = std::uint16_t(w);
    doc.header.screenHeight = std::uint16_t(h);
    doc.header.backgroundColorIndex = std::uint8_t(background);
    // The global table always gets exactly 2^bits entries. A shorter quantized palette is padded
    // with black; for example, 10 colours at 4 bits gain 6 black entries.
    for (int i = 0; i < colours; ++i) {
        const Rgb c = i < int(palette.size()) ? palette[std::size_t(i)] : kBlack;
        doc.header.colorMap.add(RedOf(c), GreenOf(c), BlueOf(c));
    }

    auto image = std::make_unique<GifFrame>(doc);
    auto& control = image->addExtension<GifGraphicControlExtension>();
    // Bit 0 is the transparency flag; the disposal bits are always "restore to background".
    control.packed = std::uint8_t((params.gifTransparent ? 1 : 0) | kRestoreToBackground);
    control.delay = params.gifDelay;
    control.transparentColorIndex = std::uint8_t(transparent);
    image->descriptor.left = std::uint16_t(params.gifImageLeft);
    image->descriptor.top = std::uint16_t(params.gifImageTop);
    image->descriptor.width = std::uint16_t(w);
    image->descriptor.height = std::uint16_t(h);
    image->descriptor.packedFields = params.gifInterlaced ? kInterlacedImage : 0;
    // The LZW code size follows the colour depth.
    image->codeSize = bits;
    image->pixels = std::move(pixels);
    doc.add(std::move(image));

    auto comments = std::make_unique<GifFrame>(doc);
    comments->addExtension<GifCommentExtension>().text = params.gifComments;
    doc.add(std::move(comments));
    doc.saveToStream(s);
    return true;
}

} // namespace kv
