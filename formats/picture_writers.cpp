// The choice of a writer by extension (from the format registry) and the calls into each writer.
#include "formats/picture_writers.h"

#include "core/errors.h"
#include "core/stream.h"
#include "formats/bmp/bmp_picture_writer.h"
#include "formats/picture_loader.h"
#include "formats/picture_formats.h"
#include "formats/gif/gif_still_writer.h"
#include "formats/jpeg/jpeg_writer.h"
#include "formats/jpeg2000/j2k_writer.h"
#include "formats/pcx/pcx_writer.h"
#include "formats/png/png_writer.h"
#include "formats/tga/tga_writer.h"
#include "formats/tiff/tiff_writer.h"

#include <memory>

namespace kv {

// Registry entries are scanned in order, and the first format listing the extension among its
// write extensions wins. Case does not matter because PictureExtensionOf lower-cases the
// extension.
OutputFormat OutputFormatOf(const std::filesystem::path& path) {
    const std::string ext = PictureExtensionOf(path);
    for (const auto& f : PictureFormats())
        for (const char* e : f.writeExtensions)
            if (ext == e) return f.writer;
    return OutputFormat::None;
}

// None has no registry entry, so it is answered here before FormatOf is asked.
const char* OutputFormatName(OutputFormat format) {
    return format == OutputFormat::None ? "none" : FormatOf(format).name;
}

bool WritePicture(Stream& s, OutputFormat format, const Raster& picture, PictureParams& params,
                  const WriteProgress& progress) {
    switch (format) {
    // The BMP writer returns nothing and only reports progress, so through this path it always
    // counts as finished and cannot be aborted.
    case OutputFormat::Bmp: WriteBmpWithParams(s, picture, params, progress.report); return true;
    case OutputFormat::Jpeg: return WriteJpeg(s, picture, params, progress);
    case OutputFormat::Gif: return WriteGifStill(s, picture, params, progress);
    // The TIFF writer returns a count, and only a value above zero counts as success.
    case OutputFormat::Tiff: return WriteTiff(s, picture, params, progress) > 0;
    case OutputFormat::Pcx: return WritePcx(s, picture, params, progress);
    case OutputFormat::Png: return WritePng(s, picture, params, progress);
    case OutputFormat::Tga: return WriteTga(s, picture, params, progress);
    case OutputFormat::Jp2: return WriteJ2k(s, picture, params, J2kContainer::Jp2File, progress);
    case OutputFormat::J2k: return WriteJ2k(s, picture, params, J2kContainer::Codestream, progress);
    case OutputFormat::None: break;
    }
    return false;
}

void SavePictureFile(const std::filesystem::path& path, OutputFormat format, const Raster& picture,
                     PictureParams& params, const WriteProgress& progress) {
    // One message serves both failures: the file cannot be opened, or the writer returned false.
    // Only a WriteError from opening is translated. Other exceptions, from opening or from the
    // writer, pass through unchanged.
    const std::string failure = "Cannot create file " + path.string();
    std::unique_ptr<FileStream> f;
    try {
        f = std::make_unique<FileStream>(path, FileStream::Create);
    } catch (const WriteError&) {
        throw WriteError(failure);
    }
    // Flushing happens only after a complete write. After a false return the partly written file
    // is not removed here.
    if (!WritePicture(*f, format, picture, params, progress)) throw WriteError(failure);
    f->flush();
}

} // namespace kv
