// kelvora-cli convert IN OUT: loads a picture by its extension (any the picture loader
// knows) and writes OUT as BMP, atomically, with the writer parameters the load left, as
// a frame file would be written (a 256-colour GIF gives an 8-bit BMP).
#include "tools/cli/cli_common.h"
#include "tools/cli/commands.h"

#include "core/errors.h"
#include "core/file_ops.h"
#include "formats/picture_loader.h"
#include "formats/picture_formats.h"

#include <iostream>

namespace kv::cli {

namespace {
// The input extensions come from the loader's table, so the text never falls behind it.
std::string Usage() {
    std::string u = "usage: kelvora-cli convert IN OUT\n"
                    "  loads IN by its extension and writes OUT (.bmp) through the BMP writer with the\n"
                    "  depth the load recorded (1 or 4 bits, 8 bits for one sample per pixel, else 24)\n"
                    "  IN:";
    for (const auto& e : PictureExtensions()) u += std::string(" ") + e.Extension;
    return u + "\n";
}
} // namespace

int CmdConvert(int argc, char** argv) {
    const std::string usage = Usage();
    return RunCommand("convert", usage, [&] {
        Args a = ParseArgs(argc, argv, 1, {}, {});
        if (a.help) {
            std::cout << usage;
            return int(kOk);
        }
        if (a.positional.size() != 2) throw UsageError("expected IN and OUT");
        const std::filesystem::path in = a.positional[0], out = a.positional[1];
        if (PictureExtensionOf(out) != ".bmp")
            throw UsageError("cannot write files of type \"" + PictureExtensionOf(out) + "\"");
        if (PictureFormatOf(in) == PictureFormat::None)
            throw LoadError(in.string() + ": no picture decoder for \"" + PictureExtensionOf(in) + "\"");
        PictureLoader io;
        Raster b;
        if (!io.loadFromFile(in, b)) throw LoadError(in.string() + ": the picture could not be read");
        SaveFileAtomically(out, [&](const std::filesystem::path& temp) { io.saveToBmpFile(temp, b); });
        return int(kOk);
    });
}

} // namespace kv::cli
