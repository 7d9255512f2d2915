// kelvora-cli COMMAND [options] ARGS: dispatches to one subcommand per file.
#include "tools/cli/cli_common.h"
#include "tools/cli/commands.h"

#include <cstring>
#include <iostream>
#include <malloc.h>

#include <malloc.h> // mallopt

namespace {

struct Command {
    const char* name;
    int (*run)(int argc, char** argv); // argv[0] is the command name
    const char* summary;
};

const Command kCommands[] = {
    {"info", kv::cli::CmdInfo, "print the size of a picture or video"},
    {"convert", kv::cli::CmdConvert, "load a picture by extension and write it by extension"},
    {"export", kv::cli::CmdExport, "write pictures as numbered still images"},
    {"gif", kv::cli::CmdGif, "save pictures as an animated GIF"},
    {"avi", kv::cli::CmdAvi, "save pictures as an AVI clip"},
    {"save", kv::cli::CmdSave, "save pictures as GIF, WebP, APNG, MP4, WebM, AVI or MKV by extension"},
    {"project", kv::cli::CmdProject, "keep pictures with their delays as a project (.kelvora)"},
    {"import", kv::cli::CmdImport, "write the frames of a GIF, animated WebP or APNG as frame files"},
    {"import-gif", kv::cli::CmdImportGif, "write the frames of a GIF as frame files"},
    {"edit", kv::cli::CmdEdit, "apply editing operations to a picture"},
    {"transition", kv::cli::CmdTransition, "render the nine steps of a transition effect"},
    {"frames", kv::cli::CmdFrames, "extract frames of a video"},
    {"record", kv::cli::CmdRecord, "record the screen into a GIF or a folder of frames"},
    {"formats", kv::cli::CmdFormats, "list the picture formats, their extensions and writer options"},
};

void Usage(std::ostream& out) {
    out << "usage: kelvora-cli COMMAND [options] ARGS\n\ncommands:\n";
    for (const auto& c : kCommands) out << "  " << c.name << std::string(12 - std::strlen(c.name), ' ') << c.summary << "\n";
    out << "\noptions:\n  -h, --help  print this help and exit\n  --version   print the version and exit\n";
    out << "\n'kelvora-cli COMMAND --help' describes each command.\n";
}

} // namespace

int main(int argc, char** argv) {
    // Frame-sized buffers come and go once per picture. By default the C library hands
    // blocks this large straight back to the system, and the next picture's buffers fault
    // in again page by page, zero-filled by the kernel: keep them in the process instead.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    if (argc < 2) {
        Usage(std::cerr);
        return kv::cli::kUsageError;
    }
    if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        Usage(std::cout);
        return kv::cli::kOk;
    }
    if (!std::strcmp(argv[1], "--version")) {
        std::cout << "kelvora-cli " << KELVORA_VERSION << "\n";
        return kv::cli::kOk;
    }
    for (const auto& c : kCommands)
        if (!std::strcmp(argv[1], c.name)) return c.run(argc - 1, argv + 1);
    std::cerr << "kelvora-cli: unknown command \"" << argv[1] << "\"\n";
    Usage(std::cerr);
    return kv::cli::kUsageError;
}
