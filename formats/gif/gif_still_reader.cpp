// GIF still-image decoding for the picture loader: the document parser reads up to the
// first image, whose data goes through the still coder's LZW decoder.
#include "formats/gif/gif_still_reader.h"

#include "core/limits.h"
#include "formats/decoder_common.h"
#include "formats/picture_loader.h"
#include "gif/gif_document.h"

#include <algorithm>
#include <string_view>

namespace kv {

namespace {

constexpr const char* kFormat = "GIF";

BgrTriple BgrOf(Rgb c) { return {BlueOf(c), GreenOf(c), RedOf(c)}; }

} // namespace

Raster DecodeGifStill(const std::uint8_t* data, std::size_t size, PictureParams& params) {
    GifDocument doc;
    doc.firstImageOnly = true;
    doc.lzwCoder = GifLzwCoder::Still;
    doc.skipUnknownExtensions = true;
    // The index pixels of an image whose 24-bit picture could still be within the limit.
    doc.maxPixelBytes = kMaxPictureBytes / 3;
    MemoryStream stream(std::vector<std::uint8_t>(data, data + size));
    try {
        doc.loadFromStream(stream);
    } catch (const GifError& e) {
        DecodeFail(kFormat, e.what());
    }
    const auto found = std::find_if(doc.images.begin(), doc.images.end(), [](const auto& f) { return !f->empty(); });
    if (found == doc.images.end()) DecodeFail(kFormat, "no image in the file");
    const GifFrame& frame = **found;
    const int w = frame.width(), h = frame.height();
    CheckPictureBudget(kFormat, w, h, 8, size, kMaxLzwPixelsPerByte);

    std::vector<Rgb> table;
    int bits = 8;
    if (const GifColorTable* map = frame.activeColorMap()) {
        bits = map->bitsPerPixel();
        for (int i = 0; i < map->count(); ++i) table.push_back(map->color(i));
    } else { // no colour table at all: a grey ramp stands in
        for (int i = 0; i < 256; ++i) table.push_back(MakeRgb(std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)));
    }

    Raster out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int i = frame.pixels[std::size_t(y) * w + x];
            const Rgb c = i < int(table.size()) ? table[std::size_t(i)] : kBlack;
            PutBgr(out, x, y, RedOf(c), GreenOf(c), BlueOf(c));
        }

    params.bitsPerSample = bits;
    params.samplesPerPixel = 1;
    // The signature as a writer needs it: the parser also takes lower case and other versions.
    params.gifVersion = std::string_view(doc.header.version.data(), 3) == "87a" ? "GIF87a" : "GIF89a";
    params.gifImageLeft = frame.left();
    params.gifImageTop = frame.top();
    params.gifInterlaced = frame.interlaced();
    params.gifTransparent = frame.transparent;
    if (frame.transparent && frame.graphicControlExtension) {
        const int index = frame.graphicControlExtension->transparentColorIndex;
        if (index < int(table.size())) params.gifTransparentColor = BgrOf(table[std::size_t(index)]);
    }
    const GifColorTable& global = doc.header.colorMap;
    if (doc.header.backgroundColorIndex < global.count())
        params.gifBackground = BgrOf(global.color(doc.header.backgroundColorIndex));
    for (Rgb c : table) params.palette.push_back(BgrOf(c));
    params.paletteCount = int(table.size());
    return out;
}

} // namespace kv
