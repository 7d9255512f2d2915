// File-system operations frame files rely on: renames and copies that never overwrite,
// atomic saves through a temporary file (and the removal of those a killed save left),
// and a folder removal that never follows links.
#include "core/file_ops.h"

#include "core/errors.h"
#include "core/stream.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kv {

bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // File systems without RENAME_NOREPLACE: a hard link fails when the target exists.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

bool RenameReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool CopyNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    std::vector<char> buf(1 << 16);
    for (;;) {
        ssize_t n = ::read(in, buf.data(), buf.size());
        if (n == 0) break;
        if (n < 0) { ok = false; break; }
        for (ssize_t done = 0; done < n;) {
            ssize_t k = ::write(out, buf.data() + done, std::size_t(n - done));
            if (k <= 0) { ok = false; break; }
            done += k;
        }
        if (!ok) break;
    }
    ::close(in);
    if (::close(out) != 0) ok = false;
    if (!ok) ::unlink(to.c_str());
    return ok;
}

void RemoveFolderTree(const std::filesystem::path& folder,
                      const std::function<void(const std::string&)>& onDeleteFailed,
                      const std::function<void()>& beep) {
    if (DIR* d = ::opendir(folder.c_str())) {
        std::vector<std::string> names;
        while (dirent* e = ::readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        ::closedir(d);
        for (const auto& n : names) {
            const std::filesystem::path p = folder / n;
            struct stat st {};
            if (::lstat(p.c_str(), &st) != 0) continue;
            if (S_ISDIR(st.st_mode)) {
                RemoveFolderTree(p, onDeleteFailed, {});
                continue;
            }
            // Plain files are made writable first; links are deleted as links, never followed.
            if (S_ISREG(st.st_mode) && (st.st_mode & 0777) != 0600) ::chmod(p.c_str(), 0600);
            if (::unlink(p.c_str()) != 0 && onDeleteFailed) onDeleteFailed(p.string());
        }
    }
    if (beep) beep();
    ::chmod(folder.c_str(), 0700);
    ::rmdir(folder.c_str());
}

namespace {

// The mark of SaveFileAtomically's temporary files: "." + name + kSaveTag + pid + "-XXXXXX".
const std::string kSaveTag = ".kvsave-";
constexpr std::size_t kRandomPart = 7; // "-" and mkstemp's six letters or digits

// The process id in the name of one of SaveFileAtomically's temporary files; 0 for any
// other name.
long SaveWriterOf(const std::string& entry) {
    if (entry.size() < 2 + kSaveTag.size() + 1 + kRandomPart || entry[0] != '.') return 0;
    const std::size_t random = entry.size() - kRandomPart;
    if (entry[random] != '-') return 0;
    for (std::size_t i = random + 1; i < entry.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(entry[i]))) return 0;
    const std::size_t tag = entry.rfind(kSaveTag, random);
    if (tag == std::string::npos || tag < 2) return 0;
    const std::string digits = entry.substr(tag + kSaveTag.size(), random - tag - kSaveTag.size());
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::stol(digits);
}

// Closes a descriptor on every way out (which also drops its lock).
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

bool ProcessGone(long pid) {
    if (pid <= 0 || pid != long(pid_t(pid))) return false;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

bool UnlockedFileOfOurs(const std::filesystem::path& file) {
    const Descriptor d{::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    if (d.fd < 0) return false;
    struct stat st {};
    if (::fstat(d.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return false;
    return ::flock(d.fd, LOCK_EX | LOCK_NB) == 0; // released when `d` closes
}

void RemoveStaleSaves(const std::filesystem::path& folder) {
    DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return;
    std::vector<std::filesystem::path> stale;
    while (dirent* e = ::readdir(d)) {
        const long pid = SaveWriterOf(e->d_name);
        // Both: a process of that id may run in another pid namespace (its lock shows it),
        // and a lock may be free for a moment while its writer still runs (its id shows it).
        if (pid > 0 && ProcessGone(pid) && UnlockedFileOfOurs(folder / e->d_name)) stale.push_back(folder / e->d_name);
    }
    ::closedir(d);
    for (const auto& p : stale) ::unlink(p.c_str());
}

PendingSave::PendingSave(const std::filesystem::path& requested, StaleSaves stale, bool holdLock)
    : requested_(requested) {
    // A link is written through, as editors do: the file it names is replaced and the link
    // stays a link. A dangling link creates the file it names.
    std::filesystem::path target = requested;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat ls {};
        if (::lstat(target.c_str(), &ls) != 0 || !S_ISLNK(ls.st_mode)) break;
        std::error_code ec;
        const std::filesystem::path next = std::filesystem::read_symlink(target, ec);
        if (ec) break;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    target_ = target;
    // Checked first: the rename at the end would refuse it only after all the work.
    {
        std::error_code ec;
        if (std::filesystem::is_directory(target, ec)) throw WriteError("Cannot create file " + requested.string());
    }
    const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    if (stale == StaleSaves::Remove) RemoveStaleSaves(dir);
    // The process id and a lock held until the end tell a later save whether this file is
    // a leftover; the target's name is shortened to keep the whole within NAME_MAX.
    const std::string mark = kSaveTag + std::to_string(::getpid()) + "-XXXXXX";
    const std::string name = target.filename().string().substr(0, std::size_t(NAME_MAX) - 1 - mark.size());
    std::string tmpl = (dir / ("." + name + mark)).string();
    std::vector<char> path(tmpl.begin(), tmpl.end());
    path.push_back('\0');
    fd_ = ::mkstemp(path.data());
    if (fd_ < 0) throw WriteError("Cannot create file " + requested.string());
    ::flock(fd_, LOCK_EX);
    temp_ = std::filesystem::path(path.data());
    if (!holdLock) {
        ::close(fd_);
        fd_ = -1;
    }
}

PendingSave::~PendingSave() {
    if (!committed_) ::unlink(temp_.c_str());
    if (fd_ >= 0) ::close(fd_);
}

void PendingSave::commit() {
    // mkstemp made it 0600: an existing file keeps its own permission bits, a new one gets
    // the usual permissions.
    struct stat old {};
    if (::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        ::chmod(temp_.c_str(), old.st_mode & 07777);
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(temp_.c_str(), 0666 & ~mask);
    }
    if (::rename(temp_.c_str(), target_.c_str()) != 0) throw WriteError("Cannot create file " + requested_.string());
    committed_ = true;
}

void SaveFileAtomically(const std::filesystem::path& requested,
                        const std::function<void(const std::filesystem::path&)>& write, StaleSaves stale) {
    PendingSave save(requested, stale);
    write(save.temp());
    save.commit();
}

void SaveBytesAtomically(const std::filesystem::path& target, const std::vector<std::uint8_t>& bytes) {
    SaveFileAtomically(target, [&](const std::filesystem::path& temp) {
        FileStream f(temp, FileStream::Create);
        f.write(bytes.data(), bytes.size());
        f.flush();
    });
}

} // namespace kv
