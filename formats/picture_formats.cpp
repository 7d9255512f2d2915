// The loader's extension table, taken from the format registry, and the lookup by file name.
#include "formats/picture_formats.h"

#include "formats/format_registry.h"

#include <algorithm>

namespace kv {

const std::vector<PictureExtension>& PictureExtensions() {
    static const std::vector<PictureExtension> table = [] {
        std::vector<PictureExtension> out;
        for (const auto& f : PictureFormats())
            for (const char* e : f.extensions)
                if (f.reads()) out.push_back({e, f.reader});
        return out;
    }();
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
