// The loader's extension table: which decoder reads a picture file, chosen by the text
// from the last "." of its name, without regard to case.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace kv {

enum class PictureFormat {
    None,     // no decoder for the extension
    Jpeg,     // libjpeg
    Jp2,      // JPEG 2000 file format, OpenJPEG
    J2k,      // JPEG 2000 code stream, OpenJPEG
    Png,      // libpng
    Tiff,     // our own TIFF reader, with the fax codings
    Pcx,      // ZSoft PCX
    Gif,      // first image of a GIF file
    Metafile, // WMF and EMF, drawn with QPainter
    Bmp,      // core BMP reader
    Cur,      // cursor file
    Ico,      // icon file
    Tga,      // Truevision TGA
    Pnm,      // PBM, PGM, PPM
};

struct PictureExtension {
    const char* Extension; // lower case, with the leading "."
    PictureFormat format;
};

// Every readable extension of the format registry, in lookup order.
const std::vector<PictureExtension>& PictureExtensions();

// The lower-cased text from the last "." of the file name on ("" when it has none).
std::string PictureExtensionOf(const std::filesystem::path& path);

// The decoder for a file name; None when the extension is not in the table.
PictureFormat PictureFormatOf(const std::filesystem::path& path);

} // namespace kv
