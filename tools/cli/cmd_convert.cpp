// kelvora-cli convert IN OUT: loads a picture by its extension, writes it by the
// extension of OUT, atomically.
#include "cli_common.h"
#include "commands.h"

#include "core/bmp_reader.h"
#include "core/bmp_writer.h"
#include "core/errors.h"
#include "core/file_ops.h"
#include "core/stream.h"

#include <algorithm>
#include <iostream>

namespace kv::cli {

namespace {
const char* kUsage = "usage: kelvora-cli convert IN OUT\n"
                     "  loads IN by its extension and writes OUT by its extension (.bmp)\n";

std::string LowerExt(const std::filesystem::path& p) {
    std::string e = p.extension().string();
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return e;
}
} // namespace

int CmdConvert(int argc, char** argv) {
    return RunCommand("convert", kUsage, [&] {
        Args a = ParseArgs(argc, argv, 1, {}, {});
        if (a.help) {
            std::cout << kUsage;
            return int(kOk);
        }
        if (a.positional.size() != 2) throw UsageError("expected IN and OUT");
        const std::filesystem::path in = a.positional[0], out = a.positional[1];
        if (LowerExt(out) != ".bmp") throw UsageError("cannot write files of type \"" + LowerExt(out) + "\"");
        const TBitmap b = LoadBmpFile(in);
        SaveFileAtomically(out, [&](const std::filesystem::path& temp) { SaveBitmapFile(temp, b); });
        return int(kOk);
    });
}

} // namespace kv::cli
