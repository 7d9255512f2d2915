// FrameStash: a frame file the undo history holds while the frame is out of the strip or
// holds other pixels: its bytes in memory while the history's memory budget allows, else
// the file itself moved aside in the workspace. Putting it back restores the file byte for
// byte. UI thread only.
#pragma once
#include "core/workspace.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace kv {

// What all stashes of one history share: the bytes they may hold in memory together.
struct StashBudget {
    std::size_t limit = std::size_t(256) << 20;
    std::size_t used = 0;
    int nextFile = 0; // names the files moved aside
};

class FrameStash {
public:
    FrameStash(const Workspace& workspace, StashBudget& budget) : workspace_(&workspace), budget_(&budget) {}
    ~FrameStash();
    FrameStash(FrameStash&& other) noexcept;
    FrameStash& operator=(FrameStash&& other) noexcept;
    FrameStash(const FrameStash&) = delete;
    FrameStash& operator=(const FrameStash&) = delete;

    // Takes stored frame `n` out of the workspace (afterwards it is missing there). A
    // missing frame leaves the stash empty.
    void takeFrom(FrameKind kind, int n);
    // Moves a file made elsewhere (a job's result) into the stash.
    void adoptFile(const std::filesystem::path& file);
    // Puts the stash back as stored frame `n` (replacing it); the stash is empty afterwards.
    // An empty stash removes frame `n`.
    void putBack(FrameKind kind, int n);
    // Exchanges the stash with stored frame `n`.
    void swapWith(FrameKind kind, int n);
    bool empty() const { return !inMemory_ && file_.empty(); }
    bool onDisk() const { return !file_.empty(); }

private:
    void release();
    const Workspace* workspace_;
    StashBudget* budget_;
    bool inMemory_ = false;
    std::vector<std::uint8_t> bytes_;
    std::filesystem::path file_;
};

} // namespace kv
