// PictureLoader: picks the decoder from the extension table, resets and fills the writer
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

// Stamps the TGA date fields with today's local date, so each fresh record (and every load resets
// to one) carries the day it was made. tm_year counts from 1900 and tm_mon from 0, hence the +1900
// and +1: March gives tm_mon 2 and a stored month of 3.
PictureParams::PictureParams() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    tgaYear = local.tm_year + 1900;
    tgaMonth = local.tm_mon + 1;
    tgaDay = local.tm_mday;
}

namespace {

// The BMP decoder records the size, the resolution and whether rows were run-length
// encoded, but neither bits per sample nor samples per pixel.
Raster DecodeBmpRecording(const std::uint8_t* data, std::size_t size, PictureParams& params) {
    // The picture is decoded before any header field is read. The fields are read only when at
    // least 54 bytes exist (a 14-byte file header plus a 40-byte info header). Offset 30 is the
    // compression field: 1 and 2 are the two run-length codings, and both are recorded as 1.
    // Offsets 38 and 42 hold the signed horizontal and vertical pixels per metre.
    Raster b = DecodeBmp(data, size);
    if (size >= 54) {
        const std::uint32_t compression = Le32(data + 30);
        params.bmpCompression = (compression == 1 || compression == 2) ? 1 : 0;
        params.dpiX = DpiFromPixelsPerMetre(std::int32_t(Le32(data + 38)));
        params.dpiY = DpiFromPixelsPerMetre(std::int32_t(Le32(data + 42)));
    }
    return b;
}

} // namespace

// The parameters are reset before the decoder runs, so nothing from an earlier load survives. A
// decoder that throws therefore leaves them fresh or only partly filled in. An unknown extension
// returns here with the fresh record and aborted set.
bool PictureLoader::loadFromMemory(const std::filesystem::path& nameForFormat, const std::uint8_t* data, std::size_t size,
                              Raster& out) {
    params = PictureParams{};
    aborted = false;
    const PictureFormat format = PictureFormatOf(nameForFormat);
    Raster picture;
    switch (format) {
    case PictureFormat::None:
        aborted = true;
        return false;
    case PictureFormat::Jpeg: picture = DecodeJpeg(data, size, params); break;
    case PictureFormat::Jp2: picture = DecodeJpeg2000(data, size, false, params); break;
    case PictureFormat::J2k: picture = DecodeJpeg2000(data, size, true, params); break;
    case PictureFormat::Png: picture = DecodePng(data, size, params); break;
    case PictureFormat::Tiff: picture = DecodeTiff(data, size, params); break;
    case PictureFormat::Pcx: {
        // Only the PCX decoder reports failure through an empty optional instead of a throw. That
        // case is the one other way to a false return with aborted set.
        auto pcx = DecodePcx(data, size, params);
        if (!pcx) {
            aborted = true;
            return false;
        }
        picture = std::move(*pcx);
        break;
    }
    case PictureFormat::Gif: picture = DecodeGifStill(data, size, params); break;
    case PictureFormat::Metafile: picture = DecodeMetafile(data, size, params); break;
    case PictureFormat::Bmp: picture = DecodeBmpRecording(data, size, params); break;
    case PictureFormat::Cur: picture = DecodeIcon(data, size, true, params); break;
    case PictureFormat::Ico: picture = DecodeIcon(data, size, false, params); break;
    case PictureFormat::Tga: picture = DecodeTga(data, size, params); break;
    case PictureFormat::Pnm: picture = DecodePnm(data, size, params); break;
    }
    // Pictures of fewer than 24 bits are expanded through their colour table.
    picture.setPixelFormat(PixelFormat::Bgr24);
    // Width and height are taken from the converted picture itself, not from what the decoder
    // recorded, so they always match `out`.
    params.width = picture.width();
    params.height = picture.height();
    out = std::move(picture);
    return true;
}

// The extension is checked before the file is read, so an unknown extension costs no read and
// throws nothing. It still resets params as loadFromMemory would.
bool PictureLoader::loadFromFile(const std::filesystem::path& path, Raster& out) {
    if (PictureFormatOf(path) == PictureFormat::None) {
        params = PictureParams{};
        aborted = true;
        return false;
    }
    const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
    try {
        return loadFromMemory(path, bytes.data(), bytes.size(), out);
    } catch (const SizeError& e) {
        throw SizeError(path.string() + ": " + e.what());
    } catch (const LoadError& e) {
        throw LoadError(path.string() + ": " + e.what());
    }
}

void PictureLoader::saveToBmpFile(const std::filesystem::path& path, const Raster& picture,
                                  WriteDurability durability) const {
    // Frame files carry no resolution even after a load recorded one; depth, palette and
    // compression follow the parameters.
    const int dpiX = params.dpiX, dpiY = params.dpiY;
    // params is mutable, so this const method can clear the resolution for the writer's call. The
    // saved values are put back on both the normal and the exception path, so a resolution
    // recorded by a load outlives the save.
    params.dpiX = params.dpiY = 0;
    try {
        SaveBmpWithParams(path, picture, params, durability);
    } catch (...) {
        params.dpiX = dpiX, params.dpiY = dpiY;
        throw;
    }
    params.dpiX = dpiX, params.dpiY = dpiY;
}

// A fresh loader keeps no state between calls. An unknown extension gives nullopt, but damaged
// files still throw from loadFromFile.
std::optional<Raster> LoadPictureFile(const std::filesystem::path& path) {
    PictureLoader io;
    Raster b;
    if (!io.loadFromFile(path, b)) return std::nullopt;
    return b;
}

} // namespace kv
