// kelvora-cli info FILE: the size and depth of a picture (any extension the picture
// loader knows), or the size, frame count and duration of a video.
#include "tools/cli/cli_common.h"
#include "tools/cli/commands.h"

#include "formats/bmp/bmp_reader.h"
#include "core/errors.h"
#include "formats/picture_loader.h"
#include "formats/picture_formats.h"

#include <iostream>

namespace kv::cli {

namespace {
// The picture extensions come from the loader's table, so the text never falls behind it.
std::string Usage() {
    std::string u = "usage: kelvora-cli info FILE\n"
                    "  picture: prints WIDTHxHEIGHT BITS (bits per pixel of the file)\n"
                    "  video:   prints WIDTHxHEIGHT FRAMES DURATION_MS\n"
                    "  pictures:";
    std::vector<std::string> extensions;
    for (const auto& e : PictureExtensions()) extensions.emplace_back(e.Extension);
    return u + UsageList(extensions) + "\n";
}
} // namespace

int CmdInfo(int argc, char** argv) {
    const std::string usage = Usage();
    return RunSubcommand("info", usage, argc, argv, {}, {}, [&](const Args& a) {
        if (a.positional.size() != 1) throw UsageError("expected one FILE");
        const std::filesystem::path path = a.positional[0];
        if (auto video = VideoInfoLine(path)) {
            std::cout << *video << "\n";
            return int(kOk);
        }
        const PictureFormat format = PictureFormatOf(path);
        if (format == PictureFormat::None)
            throw LoadError(path.string() + ": no picture decoder for \"" + PictureExtensionOf(path) + "\"");
        if (format == PictureFormat::Bmp) { // the BMP decoder records no depth: read it from the file
            Raster b;
            try {
                b = LoadBmpFile(path);
            } catch (const LoadError& e) {
                const std::string text = e.what();
                if (text.rfind(path.string() + ":", 0) == 0) throw;
                throw LoadError(path.string() + ": " + text);
            }
            std::cout << b.width() << "x" << b.height() << " " << bitsPerPixel(b.pixelFormat()) << "\n";
            return int(kOk);
        }
        PictureLoader io;
        Raster b;
        if (!io.loadFromFile(path, b)) throw LoadError(path.string() + ": the picture could not be read");
        std::cout << b.width() << "x" << b.height() << " " << io.params.bitsPerSample * io.params.samplesPerPixel << "\n";
        return int(kOk);
    });
}

} // namespace kv::cli
