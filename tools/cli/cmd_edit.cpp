#include "commands.h"

#include <iostream>

namespace kv::cli {

int CmdEdit(int argc, char** argv) {
    std::cerr << "kelvora-cli " << argv[0] << ": not available yet\n";
    return 1;
}

} // namespace kv::cli
