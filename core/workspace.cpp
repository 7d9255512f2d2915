#include "core/workspace.h"

#include "core/file_ops.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

std::filesystem::path Workspace::DefaultRoot() {
    std::filesystem::path cache;
    if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x && x[0] == '/')
        cache = x;
    else if (const char* h = std::getenv("HOME"); h && *h)
        cache = std::filesystem::path(h) / ".cache";
    else
        cache = std::filesystem::temp_directory_path();
    return cache / "kelvora" / "kvltemp";
}

namespace {
std::string Quoted(const std::filesystem::path& p) { return "\"" + p.string() + "\""; }
} // namespace

bool Workspace::Open() {
    problem_.clear();
    const std::filesystem::path cache = root_.parent_path();
    std::error_code ec;
    std::filesystem::create_directories(cache, ec);
    struct stat cs {};
    if (::stat(cache.c_str(), &cs) != 0 || !S_ISDIR(cs.st_mode)) {
        problem_ = "The cache folder " + Quoted(cache) + " cannot be used: it is not a folder.";
        return false;
    }
    // The owner's write bit is checked as well as access(): a folder made read-only stays
    // read-only for us even where the system would let us write (as root).
    if ((cs.st_uid == ::geteuid() && !(cs.st_mode & S_IWUSR)) || ::access(cache.c_str(), W_OK | X_OK) != 0) {
        problem_ = "The cache folder " + Quoted(cache) + " is read-only.";
        return false;
    }
    const std::string lockPath = root_.string() + ".lock";
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        problem_ = "Cannot create " + Quoted(lockPath) + ": " + std::strerror(errno) + ".";
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) { // another instance holds it: no problem_, just busy
        ::close(fd);
        return false;
    }
    lockFd_ = fd;
    auto refuse = [&](const std::string& why) {
        problem_ = "The workspace folder " + Quoted(root_) + " " + why;
        ::unlink(lockPath.c_str());
        ::close(lockFd_);
        lockFd_ = -1;
        return false;
    };
    // We hold the lock, so a folder of ours in the place is a leftover of a run that crashed.
    // One that is not ours (another owner, other permissions) is left alone and refused.
    struct stat st {};
    if (::lstat(root_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            if (st.st_uid != ::geteuid()) return refuse("belongs to another user.");
            if ((st.st_mode & 07777) != 0700) {
                char mode[8];
                std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
                return refuse(std::string("has permissions ") + mode + " instead of 0700.");
            }
            RemoveFolderTree(root_, {}, {});
        } else {
            ::unlink(root_.c_str()); // never follow a link planted in the folder's place
        }
        if (::lstat(root_.c_str(), &st) == 0) return refuse("holds files that cannot be removed.");
    }
    if (::mkdir(root_.c_str(), 0700) != 0) return refuse(std::string("cannot be created: ") + std::strerror(errno) + ".");
    return true;
}

void Workspace::Close(const std::function<void(const std::string&)>& onDeleteFailed,
                      const std::function<void()>& beep) {
    RemoveFolderTree(root_, onDeleteFailed, beep);
    if (lockFd_ >= 0) {
        ::unlink((root_.string() + ".lock").c_str());
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

std::filesystem::path Workspace::Name(FrameKind kind, int n, const char* ext) const {
    return root_ / ((kind == FrameKind::Captured ? "cf" : "gf") + std::to_string(n) + ext);
}

std::filesystem::path Workspace::StoredName(FrameKind kind, int n) const { return Name(kind, n, ".kvl"); }
std::filesystem::path Workspace::WorkingName(FrameKind kind, int n) const { return Name(kind, n, ".bmp"); }

bool Workspace::Exists(FrameKind kind, int n) const {
    struct stat st {};
    return ::lstat(StoredName(kind, n).c_str(), &st) == 0;
}

std::optional<TBitmap> Workspace::ReadFrame(FrameKind kind, int n, const FrameLoader& load) const {
    if (!Exists(kind, n)) return std::nullopt;
    const auto stored = StoredName(kind, n), working = WorkingName(kind, n);
    RenameNoReplace(stored, working);
    struct Back {
        const std::filesystem::path &from, &to;
        ~Back() { RenameNoReplace(from, to); }
    } back{working, stored};
    return load(working);
}

std::optional<TBitmap> Workspace::ReadFrame(FrameKind kind, int n) const {
    return ReadFrame(kind, n, codec_.load);
}

void Workspace::WriteFrame(FrameKind kind, int n, const FrameSaver& save) const {
    const auto working = WorkingName(kind, n);
    save(working);
    RenameNoReplace(working, StoredName(kind, n));
}

void Workspace::WriteFrame(FrameKind kind, int n, const TBitmap& picture) const {
    WriteFrame(kind, n, [&](const std::filesystem::path& p) { codec_.save(p, picture); });
}

void Workspace::RewriteFrame(FrameKind kind, int n, const FrameSaver& save) const {
    const auto working = WorkingName(kind, n);
    save(working);
    RenameReplace(working, StoredName(kind, n));
}

bool Workspace::CopyFrame(FrameKind kind, int m, int n) const {
    return CopyNoReplace(StoredName(kind, m), StoredName(kind, n));
}

void Workspace::DeleteFrame(FrameKind kind, int n) const {
    if (Exists(kind, n)) ::unlink(StoredName(kind, n).c_str());
}

} // namespace kv
