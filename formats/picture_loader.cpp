// TImageIO: picks the decoder from the extension table, resets and fills the writer
// parameters, and writes frame files through the parameter-driven BMP writer.
#include "formats/picture_loader.h"

#include "formats/bmp/bmp_picture_writer.h"
#include "formats/decoder_common.h"
#include "formats/gif/gif_still_reader.h"
#include "formats/ico/ico_reader.h"
#include "formats/jpeg2000/j2k_reader.h"
#include "formats/jpeg/jpeg_reader.h"
#include "formats/metafile/metafile_reader.h"
#include "formats/pcx/pcx_reader.h"
#include "formats/picture_formats.h"
#include "formats/png/png_reader.h"
#include "formats/pnm/pnm_reader.h"
#include "formats/tga/tga_reader.h"
#include "formats/tiff/tiff_reader.h"

#include "formats/bmp/bmp_reader.h"
#include "core/stream.h"

#include <chrono>
#include <ctime>

namespace kv {

TIOParamsVals::TIOParamsVals()
    : GIFDecompress(GIFDecompressHook), GIFCompress(GIFCompressHook), TIFFDecompress(TIFFDecompressHook),
      TIFFCompress(TIFFCompressHook) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    TgaYear = local.tm_year + 1900;
    TgaMonth = local.tm_mon + 1;
    TgaDay = local.tm_mday;
}

namespace {

// The BMP decoder records the size, the resolution and whether rows were run-length
// encoded, but neither bits per sample nor samples per pixel.
TBitmap DecodeBmpRecording(const std::uint8_t* data, std::size_t size, TIOParamsVals& params) {
    TBitmap b = DecodeBmp(data, size);
    if (size >= 54) {
        const std::uint32_t compression = Le32(data + 30);
        params.BmpCompression = (compression == 1 || compression == 2) ? 1 : 0;
        params.DpiX = DpiFromPixelsPerMetre(std::int32_t(Le32(data + 38)));
        params.DpiY = DpiFromPixelsPerMetre(std::int32_t(Le32(data + 42)));
    }
    return b;
}

} // namespace

bool TImageIO::LoadFromMemory(const std::filesystem::path& nameForFormat, const std::uint8_t* data, std::size_t size,
                              TBitmap& out) {
    Params = TIOParamsVals{};
    Aborted = false;
    const TPictureFormat format = PictureFormatOf(nameForFormat);
    TBitmap picture;
    switch (format) {
    case TPictureFormat::None:
        Aborted = true;
        return false;
    case TPictureFormat::Jpeg: picture = DecodeJpeg(data, size, Params); break;
    case TPictureFormat::Jp2: picture = DecodeJpeg2000(data, size, false, Params); break;
    case TPictureFormat::J2k: picture = DecodeJpeg2000(data, size, true, Params); break;
    case TPictureFormat::Png: picture = DecodePng(data, size, Params); break;
    case TPictureFormat::Tiff: picture = DecodeTiff(data, size, Params); break;
    case TPictureFormat::Pcx: {
        auto pcx = DecodePcx(data, size, Params);
        if (!pcx) {
            Aborted = true;
            return false;
        }
        picture = std::move(*pcx);
        break;
    }
    case TPictureFormat::Gif: picture = DecodeGifStill(data, size, Params); break;
    case TPictureFormat::Metafile: picture = DecodeMetafile(data, size, Params); break;
    case TPictureFormat::Bmp: picture = DecodeBmpRecording(data, size, Params); break;
    case TPictureFormat::Cur: picture = DecodeIcon(data, size, true, Params); break;
    case TPictureFormat::Ico: picture = DecodeIcon(data, size, false, Params); break;
    case TPictureFormat::Tga: picture = DecodeTga(data, size, Params); break;
    case TPictureFormat::Pnm: picture = DecodePnm(data, size, Params); break;
    }
    // Pictures of fewer than 24 bits are expanded through their colour table.
    picture.SetPixelFormat(TPixelFormat::pf24bit);
    Params.Width = picture.Width();
    Params.Height = picture.Height();
    out = std::move(picture);
    return true;
}

bool TImageIO::LoadFromFile(const std::filesystem::path& path, TBitmap& out) {
    if (PictureFormatOf(path) == TPictureFormat::None) {
        Params = TIOParamsVals{};
        Aborted = true;
        return false;
    }
    const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
    try {
        return LoadFromMemory(path, bytes.data(), bytes.size(), out);
    } catch (const ESizeError& e) {
        throw ESizeError(path.string() + ": " + e.what());
    } catch (const ELoadError& e) {
        throw ELoadError(path.string() + ": " + e.what());
    }
}

void TImageIO::SaveToFileBMP(const std::filesystem::path& path, const TBitmap& picture) const {
    // Frame files carry no resolution even after a load recorded one; depth, palette and
    // compression follow the parameters.
    const int dpiX = Params.DpiX, dpiY = Params.DpiY;
    Params.DpiX = Params.DpiY = 0;
    try {
        SaveBmpWithParams(path, picture, Params);
    } catch (...) {
        Params.DpiX = dpiX, Params.DpiY = dpiY;
        throw;
    }
    Params.DpiX = dpiX, Params.DpiY = dpiY;
}

std::optional<TBitmap> LoadPictureFile(const std::filesystem::path& path) {
    TImageIO io;
    TBitmap b;
    if (!io.LoadFromFile(path, b)) return std::nullopt;
    return b;
}

} // namespace kv
