#include "commands.h"

#include <iostream>

namespace kv::cli {

int CmdFrames(int argc, char** argv) {
    std::cerr << "kelvora-cli " << argv[0] << ": not available yet\n";
    return 1;
}

} // namespace kv::cli

namespace kv::cli {
std::optional<std::string> VideoInfoLine(const std::filesystem::path&) { return std::nullopt; }
} // namespace kv::cli
