#include "core/workspace.h"

#include "core/file_ops.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

Workspace::Workspace(std::filesystem::path root, FrameFileCodec codec)
    : root_(std::move(root)), codec_(std::move(codec)) {}

Workspace::~Workspace() {
    if (lockFd_ >= 0) ::close(lockFd_);
}

std::filesystem::path Workspace::defaultRoot() {
    std::filesystem::path cache;
    if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x && x[0] == '/')
        cache = x;
    else if (const char* h = std::getenv("HOME"); h && *h)
        cache = std::filesystem::path(h) / ".cache";
    else
        cache = std::filesystem::temp_directory_path();
    return cache / "kelvora" / "kvltemp";
}

bool Workspace::open() {
    std::error_code ec;
    std::filesystem::create_directories(root_.parent_path(), ec);
    const std::string lockPath = root_.string() + ".lock";
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    lockFd_ = fd;
    // We hold the lock, so anything in the folder is a leftover of a run that crashed.
    struct stat st {};
    if (::lstat(root_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            RemoveFolderTree(root_, {}, {});
        else
            ::unlink(root_.c_str()); // never follow a link planted in the folder's place
    }
    ::mkdir(root_.c_str(), 0700);
    return true;
}

void Workspace::close(const std::function<void(const std::string&)>& onDeleteFailed,
                      const std::function<void()>& beep) {
    RemoveFolderTree(root_, onDeleteFailed, beep);
    if (lockFd_ >= 0) {
        ::unlink((root_.string() + ".lock").c_str());
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

std::filesystem::path Workspace::name(FrameKind kind, int n, const char* ext) const {
    return root_ / ((kind == FrameKind::Captured ? "cf" : "gf") + std::to_string(n) + ext);
}

std::filesystem::path Workspace::storedName(FrameKind kind, int n) const { return name(kind, n, ".kvl"); }
std::filesystem::path Workspace::workingName(FrameKind kind, int n) const { return name(kind, n, ".bmp"); }

bool Workspace::exists(FrameKind kind, int n) const {
    struct stat st {};
    return ::lstat(storedName(kind, n).c_str(), &st) == 0;
}

std::optional<Raster> Workspace::readFrame(FrameKind kind, int n, const FrameLoader& load) const {
    if (!exists(kind, n)) return std::nullopt;
    const auto stored = storedName(kind, n), working = workingName(kind, n);
    RenameNoReplace(stored, working);
    struct Back {
        const std::filesystem::path &from, &to;
        ~Back() { RenameNoReplace(from, to); }
    } back{working, stored};
    return load(working);
}

std::optional<Raster> Workspace::readFrame(FrameKind kind, int n) const {
    return readFrame(kind, n, codec_.load);
}

void Workspace::writeFrame(FrameKind kind, int n, const FrameSaver& save) const {
    const auto working = workingName(kind, n);
    save(working);
    RenameNoReplace(working, storedName(kind, n));
}

void Workspace::writeFrame(FrameKind kind, int n, const Raster& picture) const {
    writeFrame(kind, n, [&](const std::filesystem::path& p) { codec_.save(p, picture); });
}

void Workspace::rewriteFrame(FrameKind kind, int n, const FrameSaver& save) const {
    const auto working = workingName(kind, n);
    save(working);
    RenameReplace(working, storedName(kind, n));
}

bool Workspace::copyFrame(FrameKind kind, int m, int n) const {
    return CopyNoReplace(storedName(kind, m), storedName(kind, n));
}

void Workspace::deleteFrame(FrameKind kind, int n) const {
    if (exists(kind, n)) ::unlink(storedName(kind, n).c_str());
}

} // namespace kv
