// The loader's extension table and the lookup by file name.
#include "formats/picture_formats.h"

#include <algorithm>

namespace kv {

const std::vector<PictureExtension>& PictureExtensions() {
    using F = PictureFormat;
    static const std::vector<PictureExtension> table = {
        {".jpg", F::Jpeg},  {".jpeg", F::Jpeg},    {".jpe", F::Jpeg}, {".jp2", F::Jp2},   {".j2k", F::J2k},
        {".jpc", F::J2k},   {".j2c", F::J2k},      {".png", F::Png},  {".tif", F::Tiff},  {".tiff", F::Tiff},
        {".fax", F::Tiff},  {".g3n", F::Tiff},     {".g3f", F::Tiff}, {".pcx", F::Pcx},   {".gif", F::Gif},
        {".wmf", F::Metafile}, {".emf", F::Metafile}, {".bmp", F::Bmp}, {".dib", F::Bmp},  {".rle", F::Bmp},
        {".cur", F::Cur},   {".ico", F::Ico},      {".tga", F::Tga},  {".targa", F::Tga}, {".vda", F::Tga},
        {".icb", F::Tga},   {".vst", F::Tga},      {".win", F::Tga},  {".pxm", F::Pnm},   {".ppm", F::Pnm},
        {".pgm", F::Pnm},   {".pbm", F::Pnm},
    };
    return table;
}

std::string PictureExtensionOf(const std::filesystem::path& path) {
    // Not path::extension(): a name such as ".png" is a file named by its extension here.
    const std::string name = path.filename().string();
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) return {};
    std::string ext = name.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

PictureFormat PictureFormatOf(const std::filesystem::path& path) {
    const std::string ext = PictureExtensionOf(path);
    for (const auto& e : PictureExtensions())
        if (ext == e.Extension) return e.format;
    return PictureFormat::None;
}

} // namespace kv
