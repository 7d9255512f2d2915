// What every kelvora-cli subcommand shares: argument parsing, exit codes, the progress
// bar, output folders and the run's workspace.
#include "tools/cli/cli_common.h"

#include "core/errors.h"
#include "core/file_ops.h"
#include "core/workspace.h"
#include "formats/bmp/frame_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::cli {

std::string Args::value(const std::string& name, const std::string& fallback) const {
    auto it = options.find(name);
    // When an option is given more than once, the last value wins. A flag given without a value
    // has an empty list, so it also returns `fallback`.
    return it == options.end() || it->second.empty() ? fallback : it->second.back();
}

const std::vector<std::string>& Args::values(const std::string& name) const {
    // The static empty list lets the function return a reference even for an option that was never
    // given.
    static const std::vector<std::string> none;
    auto it = options.find(name);
    return it == options.end() ? none : it->second;
}

Args ParseArgs(int argc, char** argv, int first, const std::vector<std::string>& valued,
               const std::vector<std::string>& flags) {
    Args a;
    auto in = [](const std::vector<std::string>& v, const std::string& s) {
        for (const auto& x : v)
            if (x == s) return true;
        return false;
    };
    for (int i = first; i < argc; ++i) {
        std::string s = argv[i];
        if (s == "--help" || s == "-h") {
            a.help = true;
        } else if (s == "--") {
            // Everything after "--" is taken as positional, even when it starts with '-'.
            for (++i; i < argc; ++i) a.positional.push_back(argv[i]);
        } else if (s.size() > 1 && s[0] == '-' && !(s.size() > 1 && std::isdigit(static_cast<unsigned char>(s[1])))) {
            std::string value;
            bool hasValue = false;
            // The "--name=value" form is split here, so the lists are matched against the bare
            // name.
            if (auto eq = s.find('='); eq != std::string::npos) {
                value = s.substr(eq + 1);
                s = s.substr(0, eq);
                hasValue = true;
            }
            if (in(valued, s)) {
                if (!hasValue) {
                    if (i + 1 >= argc) throw UsageError("option " + s + " needs a value");
                    value = argv[++i];
                }
                a.options[s].push_back(value);
            } else if (in(flags, s) && !hasValue) {
                a.options[s];
            } else if (in(flags, s + "=")) {
                if (hasValue) a.options[s].push_back(value);
                else a.options[s];
            } else {
                throw UsageError("unknown option " + s);
            }
        } else {
            a.positional.push_back(s);
        }
    }
    // An empty argument names no file: it is a slip on the command line, not a missing file.
    for (const std::string& p : a.positional)
        if (p.empty()) throw UsageError("an empty argument was given where a name was expected");
    return a;
}

std::string UsageList(const std::vector<std::string>& names, int perLine) {
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i)
        list += (perLine > 0 && i % std::size_t(perLine) == 0 ? "\n    " : " ") + names[i];
    return list;
}

int ParseInt(const std::string& text, const std::string& what) {
    std::size_t used = 0;
    long v = 0;
    try {
        v = std::stol(text, &used, 10);
    } catch (const std::exception&) {
        used = 0; // no number at all, or one beyond long
    }
    // If used differs from the text's size, the text had trailing characters, so "12px" is
    // rejected. The INT32 range is checked because long may be wider than int.
    if (used == 0 || used != text.size() || v < INT32_MIN || v > INT32_MAX)
        throw UsageError("invalid " + what + " \"" + text + "\"");
    return int(v);
}

std::pair<int, int> ParseSize(const std::string& text) {
    auto x = text.find_first_of("xX");
    if (x == std::string::npos) throw UsageError("invalid size \"" + text + "\" (expected WxH)");
    // Only the first 'x' or 'X' splits the text: "640x480" gives 640 and 480.
    int w = ParseInt(text.substr(0, x), "width"), h = ParseInt(text.substr(x + 1), "height");
    if (w <= 0 || h <= 0) throw UsageError("invalid size \"" + text + "\"");
    return {w, h};
}

unsigned ParseRgb(const std::string& text) {
    std::string t = text[0] == '#' ? text.substr(1) : text;
    if (t.size() != 6 || t.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        throw UsageError("invalid colour \"" + text + "\" (expected RRGGBB)");
    unsigned v = unsigned(std::stoul(t, nullptr, 16));
    // Red and blue change places, so the red byte ends up lowest: "#FF8000" gives 0x0080FF.
    return ((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16);
}

int RunCommand(const std::string& name, const std::string& usage, const std::function<int()>& body) {
    try {
        return body();
    } catch (const UsageError& e) {
        std::cerr << "kelvora-cli " << name << ": " << e.what() << "\n" << usage;
        return kUsageError;
    } catch (const std::exception& e) {
        std::cerr << "kelvora-cli " << name << ": " << e.what() << "\n";
        return kRuntimeError;
    }
}

int RunSubcommand(const std::string& name, const std::string& usage, int argc, char** argv,
                  const std::vector<std::string>& valued, const std::vector<std::string>& flags,
                  const std::function<int(const Args&)>& body) {
    return RunCommand(name, usage, [&] {
        const Args a = ParseArgs(argc, argv, 1, valued, flags);
        // Help takes priority over every other argument and ends the run with kOk before the body
        // is called.
        if (a.help) {
            std::cout << usage;
            return int(kOk);
        }
        return body(a);
    });
}

void CreateOutputFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The result is judged by whether the folder exists rather than by `ec`, so a folder that
    // already exists is accepted; the system's message is added only when one was set.
    if (!std::filesystem::is_directory(folder))
        throw WriteError(folder.string() + ": cannot create the folder" + (ec ? " (" + ec.message() + ")" : ""));
}

namespace {

const std::string kWorkspacePrefix = "kelvora-cli-";

// A run's workspace folder name: "kelvora-cli-PID-XXXXXX" gives PID; "kelvora-cli-XXXXXX",
// the name of earlier versions, gives kNoOwnerInName; any other name 0.
constexpr long kNoOwnerInName = -1;
long WorkspaceOwnerOf(const std::string& name) {
    // "kelvora-cli-1234-ab12Cd" gives 1234 and "kelvora-cli-ab12Cd" gives kNoOwnerInName; names
    // such as "kelvora-cli--ab12Cd" give 0.
    if (name.compare(0, kWorkspacePrefix.size(), kWorkspacePrefix) != 0) return 0;
    const std::string rest = name.substr(kWorkspacePrefix.size());
    auto alnum = [](const std::string& t) {
        return std::all_of(t.begin(), t.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
    };
    if (rest.size() == 6 && alnum(rest)) return kNoOwnerInName;
    const std::size_t dash = rest.find('-');
    // At most nine digits are allowed, so the number always fits in a long; exactly six
    // alphanumeric characters must follow the dash.
    if (dash == std::string::npos || dash == 0 || dash > 9 || rest.size() != dash + 7 || !alnum(rest.substr(dash + 1)))
        return 0;
    const std::string digits = rest.substr(0, dash);
    if (digits.find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::stol(digits);
}

// Removes the workspace folders of killed runs from `temp`: folders of this user named
// as RunWorkspace names them, whose workspace lock nobody holds and whose process has
// ended. Folders of earlier versions carry no process id: theirs are taken as ended when
// the lock file is over a minute old (a run takes its lock at once). A folder of another
// name, or without its lock file, stays.
void RemoveStaleWorkspaces(const std::filesystem::path& temp) {
    std::error_code ec;
    std::vector<std::filesystem::path> stale;
    for (std::filesystem::directory_iterator it(temp, ec), end; !ec && it != end; it.increment(ec)) {
        const long owner = WorkspaceOwnerOf(it->path().filename().string());
        struct stat st {};
        // lstat is used so that a link is never followed; the folder must be a real directory
        // owned by the effective user.
        if (owner == 0 || ::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        const std::filesystem::path lock = it->path() / "kvltemp.lock";
        struct stat ls {};
        if (::lstat(lock.c_str(), &ls) != 0) continue;
        const bool ended = owner == kNoOwnerInName ? ls.st_mtime + 60 < std::time(nullptr) : ProcessGone(owner);
        if (ended && UnlockedFileOfOurs(lock)) stale.push_back(it->path());
    }
    // Folders are collected first and removed only after the listing ends, so the loop never
    // deletes entries while it iterates over them.
    for (const auto& folder : stale) RemoveFolderTree(folder, {});
}

} // namespace

RunWorkspace::RunWorkspace() {
    const std::filesystem::path temp = std::filesystem::temp_directory_path();
    // Stale folders are cleared before this run creates its own, so its own folder is never among
    // them.
    RemoveStaleWorkspaces(temp);
    std::string pattern = (temp / (kWorkspacePrefix + std::to_string(::getpid()) + "-XXXXXX")).string();
    // mkdtemp replaces the XXXXXX in place, so `pattern` now holds the path that was created.
    if (!::mkdtemp(pattern.data())) throw WriteError("cannot create a temporary folder in " + pattern);
    parent_ = pattern;
    ws_ = std::make_unique<Workspace>(parent_ / "kvltemp", BmpFrameFiles());
    if (!ws_->open()) throw WriteError(parent_.string() + ": cannot open the workspace folder");
}

RunWorkspace::~RunWorkspace() {
    // The workspace is closed before its parent folder is deleted; the error_code form keeps
    // remove_all from throwing out of the destructor.
    ws_->close();
    std::error_code ec;
    std::filesystem::remove_all(parent_, ec);
}

Progress::Progress(std::string label, int total) : label_(std::move(label)), total_(total), tty_(::isatty(2)) {}

Progress::~Progress() {
    // The newline ends the line that the progress bar has been redrawing.
    if (tty_) std::fprintf(stderr, "\n");
}

void Progress::step(int done) {
    if (!tty_ || total_ <= 0) return;
    // The long product keeps done * width from overflowing: 5 of 20 gives 150 / 20 = 7 cells.
    const int width = 30, filled = int(long(done) * width / total_);
    // "%.*s" prints `filled` characters of the 30 '#' and "%*s" pads the rest with spaces; '\r'
    // redraws the same line each time.
    std::fprintf(stderr, "\r%s [%.*s%*s] %d/%d", label_.c_str(), filled, "##############################",
                 width - filled, "", done, total_);
    std::fflush(stderr);
}

} // namespace kv::cli
