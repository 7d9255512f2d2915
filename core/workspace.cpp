// The workspace folder of frame files and the rename protocol that keeps them whole.
#include "core/workspace.h"

#include "core/errors.h"
#include "core/file_ops.h"
#include "core/stream.h"

#include <algorithm>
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
    // Only releases the flock by closing its descriptor. The folder and the lock file stay;
    // close() removes those.
    if (lockFd_ >= 0) ::close(lockFd_);
}

std::filesystem::path Workspace::defaultRoot() {
    std::filesystem::path cache;
    // XDG_CACHE_HOME is used only when it is set, non-empty and absolute; a relative value falls
    // through to HOME.
    if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x && x[0] == '/')
        cache = x;
    else if (const char* h = std::getenv("HOME"); h && *h)
        cache = std::filesystem::path(h) / ".cache";
    else
        cache = std::filesystem::temp_directory_path();
    // For example, HOME=/home/u with no XDG_CACHE_HOME gives /home/u/.cache/kelvora/kvltemp.
    return cache / "kelvora" / "kvltemp";
}

namespace {
std::string Quoted(const std::filesystem::path& p) { return "\"" + p.string() + "\""; }
} // namespace

bool Workspace::open(Leftovers leftovers) {
    problem_.clear();
    const std::filesystem::path cache = root_.parent_path();
    std::error_code ec;
    // Errors are ignored here: the stat just below decides whether the parent is usable.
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
    // The lock file sits beside the folder, not inside it, so removing the folder's contents never
    // touches it. O_NOFOLLOW refuses a symlink at that path.
    const std::string lockPath = root_.string() + ".lock";
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        problem_ = "Cannot create " + Quoted(lockPath) + ": " + std::strerror(errno) + ".";
        return false;
    }
    // LOCK_NB fails at once instead of blocking. problem_ stays empty, which is how the caller
    // tells "busy" from "broken".
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) { // another instance holds it: no problem_, just busy
        ::close(fd);
        return false;
    }
    // From here the lock is held. refuse() undoes it (unlinks the lock file, closes the
    // descriptor, resets lockFd_) so that isOpen() reports false.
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
    // lstat does not follow links, so a symlink in the folder's place is seen as a non-directory
    // and unlinked.
    if (::lstat(root_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            if (st.st_uid != ::geteuid()) return refuse("belongs to another user.");
            if ((st.st_mode & 07777) != 0700) {
                char mode[8];
                // For example, a folder of mode 0755 is refused with "has permissions 0755 instead
                // of 0700."
                std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
                return refuse(std::string("has permissions ") + mode + " instead of 0700.");
            }
            // The folder is kept as it is, so LeftoverCapturedFrames can list what the crashed run
            // left.
            if (leftovers == Leftovers::Keep) return true;
            RemoveFolderTree(root_, {}, {});
        } else {
            ::unlink(root_.c_str()); // never follow a link planted in the folder's place
        }
        // Checked again after removal: anything still in the place means removal failed, and the
        // folder is refused.
        if (::lstat(root_.c_str(), &st) == 0) return refuse("holds files that cannot be removed.");
    }
    if (::mkdir(root_.c_str(), 0700) != 0) return refuse(std::string("cannot be created: ") + std::strerror(errno) + ".");
    return true;
}

void Workspace::close(const std::function<void(const std::string&)>& onDeleteFailed,
                      const std::function<void()>& beep) {
    // The folder is removed before the lock is dropped, so another instance cannot take the lock
    // while files are still being removed.
    RemoveFolderTree(root_, onDeleteFailed, beep);
    if (lockFd_ >= 0) {
        ::unlink((root_.string() + ".lock").c_str());
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

namespace {
// Numbers of the regular files named exactly prefix + decimal number + ".kvl", ascending.
std::vector<int> StoredNumbers(const std::filesystem::path& root, const char* prefix) {
    std::vector<int> numbers;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        // Only regular files count; symlinks are skipped even when they point at a regular file.
        if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
        const std::string name = it->path().filename().string();
        // The shortest valid name is 7 characters: a two-character prefix, one digit and ".kvl".
        // The comparison reads exactly two characters of prefix.
        if (name.size() < 7 || name.compare(0, 2, prefix) != 0 || name.compare(name.size() - 4, 4, ".kvl") != 0)
            continue;
        // The digits between prefix and extension, e.g. "cf12.kvl" (size 8) gives substr(2, 2) =
        // "12".
        const std::string digits = name.substr(2, name.size() - 6);
        // At most 9 digits, so stoi cannot overflow an int. Leading zeros are rejected, so
        // "cf007.kvl" is skipped and each number maps to exactly the name storedName builds.
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos ||
            (digits.size() > 1 && digits[0] == '0'))
            continue;
        numbers.push_back(std::stoi(digits));
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

bool NoteNameValid(const std::string& name) {
    // Lowercase letters, digits and dots only, with no leading dot. No slash can appear, so the
    // note stays directly inside root_, and "." and ".." are excluded.
    return !name.empty() && name.size() < 64 && name[0] != '.' &&
           name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789.") == std::string::npos;
}

// Repeats `transfer(done)`, a read or write of the bytes from `done` on, until `size` bytes
// went through, it fails or meets the end (an interrupted call is repeated); returns how
// many went through.
template <class Transfer>
std::size_t TransferAll(std::size_t size, Transfer transfer) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = transfer(done);
        // An interrupted call is retried. A result of 0 (end of file, or nothing written) or an
        // error stops the loop, and the short count is left for the caller to compare.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += std::size_t(n);
    }
    return done;
}
} // namespace

std::vector<int> Workspace::LeftoverCapturedFrames() const { return StoredNumbers(root_, "cf"); }

std::vector<int> Workspace::LeftoverAnimationFrames() const { return StoredNumbers(root_, "gf"); }

void Workspace::DiscardLeftoversExcept(const std::vector<int>& keep, const std::vector<int>& keepAnimation) {
    std::vector<std::filesystem::path> kept;
    for (int n : keep) kept.push_back(storedName(FrameKind::Captured, n));
    for (int n : keepAnimation) kept.push_back(storedName(FrameKind::Animation, n));
    // Sorted for binary_search. Both sides are built as root_ / filename, so an entry matches its
    // kept path textually.
    std::sort(kept.begin(), kept.end());
    std::error_code ec;
    // Paths are collected first and removed afterwards, so the directory is not changed while it
    // is being iterated.
    std::vector<std::filesystem::path> doomed;
    for (std::filesystem::directory_iterator it(root_, ec), end; !ec && it != end; it.increment(ec))
        if (!std::binary_search(kept.begin(), kept.end(), it->path())) doomed.push_back(it->path());
    for (const auto& p : doomed) {
        struct stat st {};
        // Directories are removed as trees; everything else, symlinks included, is unlinked and
        // never followed.
        if (::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            RemoveFolderTree(p, {}, {});
        else
            ::unlink(p.c_str());
    }
}

void Workspace::WriteNote(const std::string& name, const std::string& bytes) const {
    if (!NoteNameValid(name)) throw ArgumentError("Invalid note name");
    const std::filesystem::path target = root_ / name, temp = root_ / (name + ".new");
    ::unlink(temp.c_str());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw WriteError("Cannot create " + temp.string());
    const std::size_t done =
        TransferAll(bytes.size(), [&](std::size_t at) { return ::write(fd, bytes.data() + at, bytes.size() - at); });
    // The note is synced before the rename. A short write or a failed sync leaves the target
    // untouched, and the temporary file is deleted below.
    const bool whole = done == bytes.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!whole || !RenameReplace(temp, target)) {
        ::unlink(temp.c_str());
        throw WriteError("Cannot write " + target.string());
    }
}

std::optional<std::string> Workspace::ReadNote(const std::string& name, std::size_t maxBytes) const {
    if (!NoteNameValid(name)) return std::nullopt;
    const std::filesystem::path path = root_ / name;
    // O_NONBLOCK keeps a FIFO planted at the note's name from blocking the open; the fstat check
    // then rejects anything that is not a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<std::string> bytes;
    // The size is checked before allocating: with maxBytes 4096, a 5000-byte note gives nullopt.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && std::uintmax_t(st.st_size) <= maxBytes) {
        std::string s(std::size_t(st.st_size), '\0');
        // If the file shrank after fstat, the string is cut to the bytes actually read instead of
        // keeping zero padding.
        s.resize(TransferAll(s.size(), [&](std::size_t at) { return ::read(fd, s.data() + at, s.size() - at); }));
        bytes = std::move(s);
    }
    ::close(fd);
    return bytes;
}

void Workspace::DeleteNote(const std::string& name) const {
    if (NoteNameValid(name)) ::unlink((root_ / name).c_str());
}

std::filesystem::path Workspace::name(FrameKind kind, int n, const char* ext) const {
    // For example, Captured, 12, ".kvl" gives root_ / "cf12.kvl".
    return root_ / ((kind == FrameKind::Captured ? "cf" : "gf") + std::to_string(n) + ext);
}

std::filesystem::path Workspace::storedName(FrameKind kind, int n) const { return name(kind, n, ".kvl"); }
std::filesystem::path Workspace::workingName(FrameKind kind, int n) const { return name(kind, n, ".bmp"); }

bool Workspace::exists(FrameKind kind, int n) const {
    struct stat st {};
    // lstat is used, so a link at the stored name counts as existing.
    return ::lstat(storedName(kind, n).c_str(), &st) == 0;
}

std::optional<Raster> Workspace::readFrame(FrameKind kind, int n, const FrameLoader& load) const {
    // The existence check and both renames happen under frames_, so no other frame operation can
    // move this file in between.
    const std::lock_guard<std::mutex> turn(frames_);
    if (!exists(kind, n)) return std::nullopt;
    const auto stored = storedName(kind, n), working = workingName(kind, n);
    RenameNoReplace(stored, working);
    // Back's destructor renames the working file back to the stored name on every exit from this
    // point, whether load returns or throws.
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
    const std::lock_guard<std::mutex> turn(frames_);
    const auto working = workingName(kind, n);
    // Saved under the working name first; the stored name appears only after save returns. If save
    // throws, there is no rename.
    save(working);
    RenameNoReplace(working, storedName(kind, n));
}

void Workspace::writeFrame(FrameKind kind, int n, const Raster& picture) const {
    writeFrame(kind, n, [&](const std::filesystem::path& p) { codec_.save(p, picture); });
}

void Workspace::rewriteFrame(FrameKind kind, int n, const FrameSaver& save) const {
    const std::lock_guard<std::mutex> turn(frames_);
    const auto working = workingName(kind, n);
    save(working);
    // Unlike writeFrame, this uses RenameReplace, so the new file takes the place of the existing
    // stored frame.
    RenameReplace(working, storedName(kind, n));
}

bool Workspace::copyFrame(FrameKind kind, int m, int n) const {
    const std::lock_guard<std::mutex> turn(frames_);
    return CopyNoReplace(storedName(kind, m), storedName(kind, n));
}

void Workspace::deleteFrame(FrameKind kind, int n) const {
    const std::lock_guard<std::mutex> turn(frames_);
    if (exists(kind, n)) ::unlink(storedName(kind, n).c_str());
}

std::optional<std::vector<std::uint8_t>> Workspace::frameBytes(FrameKind kind, int n) const {
    const std::lock_guard<std::mutex> turn(frames_);
    if (!exists(kind, n)) return std::nullopt;
    return ReadFileBytes(storedName(kind, n));
}

bool Workspace::takeFrameOut(FrameKind kind, int n, const std::filesystem::path& to) const {
    const std::lock_guard<std::mutex> turn(frames_);
    // Existence is checked first, so a missing frame returns false without touching `to`.
    return exists(kind, n) && RenameReplace(storedName(kind, n), to);
}

bool Workspace::putFrameBack(FrameKind kind, int n, const std::filesystem::path& from) const {
    const std::lock_guard<std::mutex> turn(frames_);
    // There is no existence check here: whatever is stored as frame N is replaced.
    return RenameReplace(from, storedName(kind, n));
}

} // namespace kv
