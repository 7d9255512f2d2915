// Drawing an embedded device-independent bitmap through the BMP reader.
#include "formats/metafile/metafile_canvas.h"

#include "core/errors.h"
#include "formats/bmp/bmp_reader.h"
#include "formats/decoder_common.h"

#include <cstring>

namespace kv::metafile {

void MetaCanvas::dib(const std::uint8_t* dib, std::size_t n, const QRectF& dest, const QRect& src) {
    if (n < 40) return;
    const std::uint32_t header = Le32(dib);
    const int bits = Le16(dib + 14);
    const std::uint32_t used = Le32(dib + 32);
    if (header < 40 || header > n) return;
    const std::uint64_t colours = bits <= 8 ? (used ? used : (1u << bits)) : 0;
    // A BMP file around the device-independent bitmap, for the core reader.
    std::vector<std::uint8_t> file(14 + n);
    file[0] = 'B';
    file[1] = 'M';
    const std::uint32_t total = std::uint32_t(file.size());
    const std::uint32_t offset = std::uint32_t(14 + header + colours * 4);
    std::memcpy(&file[2], &total, 4);
    for (int i = 0; i < 4; ++i) file[10 + i] = std::uint8_t(offset >> (8 * i));
    std::memcpy(file.data() + 14, dib, n);
    Raster b;
    try {
        b = DecodeBmp(file.data(), file.size());
    } catch (const LoadError&) {
        return; // a broken embedded bitmap is skipped like an unknown record
    }
    b.setPixelFormat(PixelFormat::Bgr24);
    QImage img(b.width(), b.height(), QImage::Format_RGB888);
    for (int y = 0; y < b.height(); ++y) {
        const std::uint8_t* s = b.scanLine(y);
        std::uint8_t* d = img.scanLine(y);
        for (int x = 0; x < b.width(); ++x) d[3 * x] = s[3 * x + 2], d[3 * x + 1] = s[3 * x + 1], d[3 * x + 2] = s[3 * x];
    }
    painter_.drawImage(dest, img, src.isValid() ? QRectF(src) : QRectF(img.rect()));
}

} // namespace kv::metafile
