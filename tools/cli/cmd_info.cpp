// kelvora-cli info FILE: the size and depth of a picture, or the size, frame count and
// duration of a video.
#include "cli_common.h"
#include "commands.h"

#include "core/bmp_reader.h"

#include <iostream>

namespace kv::cli {

namespace {
const char* kUsage = "usage: kelvora-cli info FILE\n"
                     "  picture: prints WIDTHxHEIGHT BITS\n"
                     "  video:   prints WIDTHxHEIGHT FRAMES DURATION_MS\n";
}

int CmdInfo(int argc, char** argv) {
    return RunCommand("info", kUsage, [&] {
        Args a = ParseArgs(argc, argv, 1, {}, {});
        if (a.help) {
            std::cout << kUsage;
            return int(kOk);
        }
        if (a.positional.size() != 1) throw UsageError("expected one FILE");
        const std::filesystem::path path = a.positional[0];
        if (auto video = VideoInfoLine(path)) {
            std::cout << *video << "\n";
            return int(kOk);
        }
        const TBitmap b = LoadBmpFile(path);
        std::cout << b.Width() << "x" << b.Height() << " " << BitsPerPixel(b.PixelFormat()) << "\n";
        return int(kOk);
    });
}

} // namespace kv::cli
