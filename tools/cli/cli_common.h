// What every kelvora-cli subcommand shares: argument parsing, the exit-code
// conventions, the progress bar and atomic output files.
#pragma once
#include "core/errors.h"
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kv {
class Workspace;
}

namespace kv::cli {

enum ExitCode { kOk = 0, kRuntimeError = 1, kUsageError = 2 };

// Thrown for a command line that does not fit the subcommand's usage (exit 2).
class UsageError : public KelvoraError {
public:
    using KelvoraError::KelvoraError;
};

// A parsed command line: options (with their values, repeatable) and positional arguments.
struct Args {
    std::map<std::string, std::vector<std::string>> options; // "--delay" -> {"100"}
    std::vector<std::string> positional;
    bool help = false;

    bool has(const std::string& name) const { return options.count(name) != 0; }
    // Last value of an option, or `fallback`.
    std::string value(const std::string& name, const std::string& fallback = {}) const;
    const std::vector<std::string>& values(const std::string& name) const;
};

// Parses argv[first..argc). `valued` names the options that take a value; `flags` those
// that do not, or, named with a trailing "=" ("--dedupe="), take one only as "--name=VALUE". Anything else starting with "--" is a usage error. "--help" sets help.
Args ParseArgs(int argc, char** argv, int first, const std::vector<std::string>& valued,
               const std::vector<std::string>& flags);

// The names a usage text lists after its heading: each after a space, or with `perLine`
// above 0, `perLine` to a line, each line indented by four spaces.
std::string UsageList(const std::vector<std::string>& names, int perLine = 0);

int ParseInt(const std::string& text, const std::string& what);
// "WxH" -> (W, H), both positive.
std::pair<int, int> ParseSize(const std::string& text);
// "RRGGBB" -> Rgb (0x00BBGGRR).
unsigned ParseRgb(const std::string& text);

// Runs `body`, mapping UsageError to exit 2 (usage printed), other errors to exit 1 with
// one line on stderr "kelvora-cli COMMAND: message".
int RunCommand(const std::string& name, const std::string& usage, const std::function<int()>& body);

// The frame of every subcommand: parses argv[1..argc) (see ParseArgs), prints `usage` for
// --help, and otherwise runs `body` on the parsed arguments inside RunCommand.
int RunSubcommand(const std::string& name, const std::string& usage, int argc, char** argv,
                  const std::vector<std::string>& valued, const std::vector<std::string>& flags,
                  const std::function<int(const Args&)>& body);

// Creates `folder` with its parents when missing; throws WriteError when it is not a
// folder afterwards.
void CreateOutputFolder(const std::filesystem::path& folder);

// A private workspace folder for one run, in the temporary folder, removed on every
// way out; commands that go through frame files use it as the program uses its own.
// Its name carries the process id ("kelvora-cli-PID-XXXXXX") and its workspace lock is
// held for the whole run, so that the folders of runs that were killed are recognised
// and removed by the next run; no other folder is touched.
class RunWorkspace {
public:
    RunWorkspace();
    ~RunWorkspace();
    RunWorkspace(const RunWorkspace&) = delete;
    RunWorkspace& operator=(const RunWorkspace&) = delete;
    Workspace& operator*() { return *ws_; }

private:
    std::filesystem::path parent_;
    std::unique_ptr<Workspace> ws_;
};

// A progress bar on stderr, drawn only when stderr is a terminal.
class Progress {
public:
    Progress(std::string label, int total);
    ~Progress();
    void step(int done);

private:
    std::string label_;
    int total_;
    bool tty_;
};

} // namespace kv::cli
