// File-system operations with the semantics frame files rely on: renames and copies
// that never overwrite, and a folder removal that never follows links out.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kv {

// Renames `from` to `to` only when `to` does not exist; returns whether it did.
bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);
// Renames `from` over `to`, replacing it.
bool RenameReplace(const std::filesystem::path& from, const std::filesystem::path& to);
// Copies `from` to a new file `to`; fails (false) when `to` exists.
bool CopyNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes `folder` and everything in it. Subfolders are entered only when they are real
// folders; a symbolic link is deleted as a link. Entries are made writable before they
// are deleted; `onDeleteFailed` is told the full path of each entry that stays.
// `beep` runs once after the enumeration, before the folder itself is removed.
void RemoveFolderTree(const std::filesystem::path& folder,
                      const std::function<void(const std::string& path)>& onDeleteFailed,
                      const std::function<void()>& beep = {});

// What SaveFileAtomically does first with the temporary files that saves killed half
// way left beside the target (see RemoveStaleSaves).
enum class StaleSaves { Remove, Keep };

// Saves a user's file safely: `write` fills a temporary file beside `target`, which
// replaces `target` only when `write` returned normally. A failure leaves `target` as it was.
// The temporary file is named "." + the target's name + ".kvsave-" + the process id + "-"
// + six random characters, and stays locked (flock) until it is renamed or removed.
void SaveFileAtomically(const std::filesystem::path& target,
                        const std::function<void(const std::filesystem::path& temp)>& write,
                        StaleSaves stale = StaleSaves::Remove);

// SaveFileAtomically in two steps, for a save whose writing and whose putting in place
// happen apart (a job writes on a worker, the window renames when it has ended): the
// temporary file is made at construction, commit() renames it over the target, and the
// destructor removes it when commit() was not called.
class PendingSave {
public:
    // `holdLock` false lets the temporary file's lock go at once (an export of many files
    // keeps no descriptor per file; the process id in the name still marks it as ours).
    explicit PendingSave(const std::filesystem::path& target, StaleSaves stale = StaleSaves::Remove,
                         bool holdLock = true);
    ~PendingSave();
    PendingSave(const PendingSave&) = delete;
    PendingSave& operator=(const PendingSave&) = delete;
    const std::filesystem::path& temp() const { return temp_; }
    const std::filesystem::path& target() const { return requested_; }
    void commit(); // throws WriteError "Cannot create file ..." when the rename fails

private:
    std::filesystem::path requested_, target_, temp_;
    int fd_ = -1;
    bool committed_ = false;
};

// SaveFileAtomically for a file already made in memory.
void SaveBytesAtomically(const std::filesystem::path& target, const std::vector<std::uint8_t>& bytes);

// Removes from `folder` the temporary files of saves whose process was killed: only files
// named as SaveFileAtomically names them, owned by this user, whose process no longer
// runs and which nobody holds locked. Any other file stays, whatever its name.
void RemoveStaleSaves(const std::filesystem::path& folder);

// Whether process `pid` has ended: false while it, or any process of that id, runs.
bool ProcessGone(long pid);
// Whether `file` is a regular file (not a link) of this user that no process holds
// locked with flock. False when that cannot be told.
bool UnlockedFileOfOurs(const std::filesystem::path& file);

} // namespace kv
