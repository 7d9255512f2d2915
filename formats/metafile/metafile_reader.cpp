// Metafile decoding: tells WMF from EMF by the header, replays the records and hands the
// drawing over as a 24-bit raster.
#include "formats/metafile/metafile_reader.h"

#include "formats/decoder_common.h"
#include "formats/metafile/emf_records.h"
#include "formats/metafile/wmf_records.h"
#include "formats/picture_loader.h"

#include <QImage>

namespace kv {

namespace {
constexpr std::uint32_t kEmfSignature = 0x464D4520; // " EMF"
} // namespace

Raster DecodeMetafile(const std::uint8_t* data, std::size_t size, PictureParams& params) {
    const bool emf = size >= 44 && Le32(data) == 1 && Le32(data + 40) == kEmfSignature;
    const QImage img = emf ? metafile::DrawEmf(data, size) : metafile::DrawWmf(data, size);
    Raster out(img.width(), img.height());
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* s = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) PutBgr(out, x, y, std::uint8_t(qRed(s[x])), std::uint8_t(qGreen(s[x])), std::uint8_t(qBlue(s[x])));
    }
    (void)params; // a metafile records nothing: frames written after it stay 24 bits
    return out;
}

} // namespace kv
