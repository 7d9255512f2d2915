// kelvora-cli formats: the format registry as a list, one line per format (whether it is
// read and written, its name and extensions) followed by its writer's options with their
// ranges and defaults.
#include "tools/cli/cli_common.h"
#include "tools/cli/commands.h"
#include "tools/cli/writer_options.h"

#include <iostream>

namespace kv::cli {

int CmdFormats(int argc, char** argv) {
    const std::string usage =
        "usage: kelvora-cli formats\n"
        "  lists every picture format: R when it is read, W when it is written, its name and\n"
        "  extensions (those that choose the writer in parentheses), then each writer option\n"
        "  with its values and [default], as convert and export take them.\n";
    return RunSubcommand("formats", usage, argc, argv, {}, {}, [&](const Args& a) {
        if (!a.positional.empty()) throw UsageError("formats takes no arguments");
        for (const FormatInfo& f : PictureFormats()) {
            std::string line = std::string(f.reads() ? "R" : "-") + (f.writes() ? "W" : "-") + "  " + f.name;
            line.resize(std::max<std::size_t>(line.size() + 1, 26), ' ');
            for (const char* e : f.extensions) line += std::string(e) + " ";
            if (f.writes()) {
                std::string written;
                for (const char* e : f.writeExtensions) written += (written.empty() ? "" : " ") + std::string(e);
                line += "(writes " + written + ")";
            }
            while (!line.empty() && line.back() == ' ') line.pop_back();
            std::cout << line << "\n";
            if (f.writes())
                for (const FormatOption& o : f.options) std::cout << "      " << OptionUsage(o) << "\n";
        }
        return int(kOk);
    });
}

} // namespace kv::cli
