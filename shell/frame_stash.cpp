// FrameStash: frame files held by the undo history, in memory or moved aside.
#include "shell/frame_stash.h"

#include "core/stream.h"

#include <string>
#include <system_error>
#include <unistd.h>

namespace kv {

// Destroying a stash gives its in-memory bytes back to the shared budget and deletes any file
// moved aside.
FrameStash::~FrameStash() { release(); }

// The source is left empty, so its destructor neither subtracts from the budget nor unlinks the
// file this stash now owns.
FrameStash::FrameStash(FrameStash&& other) noexcept
    : workspace_(other.workspace_), budget_(other.budget_), inMemory_(other.inMemory_),
      bytes_(std::move(other.bytes_)), file_(std::move(other.file_)) {
    other.inMemory_ = false;
    other.file_.clear();
}

FrameStash& FrameStash::operator=(FrameStash&& other) noexcept {
    if (this != &other) {
        // This stash's own contents are freed first; the self-check keeps it from freeing what it
        // is about to take.
        release();
        workspace_ = other.workspace_;
        budget_ = other.budget_;
        inMemory_ = other.inMemory_;
        bytes_ = std::move(other.bytes_);
        file_ = std::move(other.file_);
        other.inMemory_ = false;
        other.file_.clear();
    }
    return *this;
}

void FrameStash::release() {
    // Subtracts the same size takeFrom added, so it must run before bytes_ is cleared.
    if (inMemory_) budget_->used -= bytes_.size();
    inMemory_ = false;
    bytes_.clear();
    bytes_.shrink_to_fit();
    if (!file_.empty()) ::unlink(file_.c_str());
    file_.clear();
}

void FrameStash::takeFrom(FrameKind kind, int n) {
    release();
    std::error_code ec;
    // A missing stored frame gives an error here and leaves the stash empty, since release already
    // ran.
    const std::uintmax_t size = std::filesystem::file_size(workspace_->storedName(kind, n), ec);
    if (ec) return;
    // With a limit of 256 MiB and 250 MiB used, a 4 MiB frame stays in memory and a 10 MiB frame
    // is moved aside.
    if (budget_->used + size <= budget_->limit) {
        std::optional<std::vector<std::uint8_t>> bytes = workspace_->frameBytes(kind, n);
        if (!bytes) return;
        bytes_ = std::move(*bytes);
        budget_->used += bytes_.size();
        inMemory_ = true;
        // The frame is deleted only after its bytes were read, so it is never gone from both
        // places.
        workspace_->deleteFrame(kind, n);
        return;
    }
    // nextFile is shared by every stash of the history, so each moved-aside file gets its own
    // name.
    const std::filesystem::path aside = workspace_->scratchName("undo" + std::to_string(budget_->nextFile++) + ".kvu");
    if (workspace_->takeFrameOut(kind, n, aside)) file_ = aside;
}

void FrameStash::adoptFile(const std::filesystem::path& file) {
    release();
    const std::filesystem::path aside = workspace_->scratchName("undo" + std::to_string(budget_->nextFile++) + ".kvu");
    std::error_code ec;
    // If the rename fails, the file stays where it was and the stash stays empty.
    std::filesystem::rename(file, aside, ec);
    if (!ec) file_ = aside;
}

void FrameStash::putBack(FrameKind kind, int n) {
    if (inMemory_) {
        workspace_->rewriteFrame(kind, n, [&](const std::filesystem::path& p) {
            FileStream f(p, FileStream::Create);
            f.write(bytes_.data(), bytes_.size());
            f.flush(WriteDurability::System);
        });
    } else if (!file_.empty()) {
        // file_ is cleared on success, so the release below does not unlink the file that is now
        // back in the workspace.
        if (workspace_->putFrameBack(kind, n, file_)) file_.clear();
    } else {
        workspace_->deleteFrame(kind, n);
    }
    release();
}

void FrameStash::swapWith(FrameKind kind, int n) {
    // current takes the frame out before putBack writes the old contents; the move then hands
    // current's contents to this stash.
    FrameStash current(*workspace_, *budget_);
    current.takeFrom(kind, n);
    putBack(kind, n);
    *this = std::move(current);
}

} // namespace kv
