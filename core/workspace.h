// The workspace folder that holds every frame as a file, and the rename protocol by
// which frame files are read, written, rewritten, copied and deleted.
#pragma once
#include "core/raster.h"

#include <filesystem>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kv {

enum class FrameKind {
    Captured,  // "cf" files, numbered by the session's next captured-frame number
    Animation, // "gf" files, numbered by the animation's frame store
};

// Loads a picture from a path (chosen by extension); saves a picture to a path.
using FrameLoader = std::function<Raster(const std::filesystem::path&)>;
using FrameSaver = std::function<void(const std::filesystem::path&)>;

// How frame files are read and written by default. The file layout lives with the
// picture formats; the workspace only knows the two routines it was given.
struct FrameFileCodec {
    FrameLoader load;
    std::function<void(const std::filesystem::path&, const Raster&)> save;
};

class Workspace {
public:
    // `root` is the folder itself; the lock file sits beside it as root + ".lock".
    Workspace(std::filesystem::path root, FrameFileCodec codec);
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // $XDG_CACHE_HOME/kelvora/kvltemp, or ~/.cache/kelvora/kvltemp.
    static std::filesystem::path defaultRoot();

    // What Open does with the files of a run that ended without removing the folder.
    enum class Leftovers { Clear, Keep };
    // Creates the folder (mode 0700) and takes the lock. Returns false when another
    // running instance holds it, or when the folder cannot be ours; Problem() then says
    // why (it is empty when another instance holds the lock). A folder in the place that
    // belongs to another user, has other permissions than 0700 or cannot be cleared is
    // refused. Leftovers of a run that crashed are cleared once the lock is held, or kept
    // for the caller to offer back (LeftoverCapturedFrames).
    bool open(Leftovers leftovers = Leftovers::Clear);
    const std::string& Problem() const { return problem_; }
    // Numbers of the stored captured frames in the folder, ascending: after Open with
    // Keep, the frames an abnormally ended run left (captures append ascending numbers,
    // so this is their order in its strip).
    std::vector<int> LeftoverCapturedFrames() const;
    // Numbers of the stored animation frames in the folder, ascending.
    std::vector<int> LeftoverAnimationFrames() const;
    // Deletes every entry of the folder except the stored captured frames `keep` and the
    // stored animation frames `keepAnimation`.
    void DiscardLeftoversExcept(const std::vector<int>& keep, const std::vector<int>& keepAnimation = {});

    // A small note of the program's own beside the frames (e.g. the animation list), named
    // `name` (letters, digits and dots). WriteNote replaces it whole or not at all: the bytes
    // go to a temporary file that is renamed over the note. ReadNote gives nothing when the
    // note is missing, is not a regular file or is larger than `maxBytes`.
    void WriteNote(const std::string& name, const std::string& bytes) const;
    std::optional<std::string> ReadNote(const std::string& name, std::size_t maxBytes) const;
    void DeleteNote(const std::string& name) const;
    // Removes the folder with all its files (see RemoveFolderTree) and drops the lock.
    void close(const std::function<void(const std::string&)>& onDeleteFailed = {},
               const std::function<void()>& beep = {});
    bool isOpen() const { return lockFd_ >= 0; }

    const std::filesystem::path& root() const { return root_; }
    // "cfN.kvl" / "gfN.kvl" and "cfN.bmp" / "gfN.bmp" inside the folder.
    std::filesystem::path storedName(FrameKind kind, int n) const;
    std::filesystem::path workingName(FrameKind kind, int n) const;
    bool exists(FrameKind kind, int n) const;

    // Reading frame N: nothing when the stored file is missing; otherwise rename to the
    // working name, load, rename back (also when the load throws, which propagates).
    std::optional<Raster> readFrame(FrameKind kind, int n, const FrameLoader& load) const;
    std::optional<Raster> readFrame(FrameKind kind, int n) const; // the frame file codec
    // Writing a new frame N: save under the working name, rename to the stored name.
    void writeFrame(FrameKind kind, int n, const FrameSaver& save) const;
    void writeFrame(FrameKind kind, int n, const Raster& picture) const; // 24-bit frame file
    // Rewriting frame N in place: the processed picture replaces the stored file.
    void rewriteFrame(FrameKind kind, int n, const FrameSaver& save) const;
    // Copying frame M to a new frame N; false when M is missing or N exists.
    bool copyFrame(FrameKind kind, int m, int n) const;
    // Deleting frame N when its stored file exists.
    void deleteFrame(FrameKind kind, int n) const;
    // The bytes of stored frame N as they are; nothing when it is missing.
    std::optional<std::vector<std::uint8_t>> frameBytes(FrameKind kind, int n) const;
    // Moves stored frame N to `to` (a file of the undo history), replacing `to`; false
    // when the frame is missing. putFrameBack moves such a file back as frame N.
    bool takeFrameOut(FrameKind kind, int n, const std::filesystem::path& to) const;
    bool putFrameBack(FrameKind kind, int n, const std::filesystem::path& from) const;
    // A file of the workspace that is no frame (undo history, ranges being captured).
    std::filesystem::path scratchName(const std::string& name) const { return root_ / name; }

private:
    std::filesystem::path name(FrameKind kind, int n, const char* ext) const;
    std::filesystem::path root_;
    FrameFileCodec codec_;
    int lockFd_ = -1;
    std::string problem_;
    // Frame operations of different threads (a job on the worker pool, the window) take
    // turns: the rename protocol is not one to run twice on a file at once.
    mutable std::mutex frames_;
};

} // namespace kv
