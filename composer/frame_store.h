// The frames of an animation: immutable pictures shared by handle, held in memory within a
// budget. Every frame also gets its frame file in the workspace, written on a thread of
// its own, so that a run that ends abnormally can offer the animation back; a frame beyond
// the budget is dropped from memory once its file is written and read back when needed.
#pragma once
#include "composer/composition.h"
#include "core/raster.h"
#include "core/workspace.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kv {

struct PictureParams;
class FrameStore;

namespace detail {
struct FrameStoreCore;
}

// One frame: a number naming its file ("gf" + number) and its picture as that file holds
// it. Immutable; the file goes when the last handle does.
class StoredFrame {
public:
    ~StoredFrame();
    StoredFrame(const StoredFrame&) = delete;
    StoredFrame& operator=(const StoredFrame&) = delete;

    int number() const { return number_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // The picture, from memory or read back from its file; null when neither has it.
    std::shared_ptr<const Raster> picture() const;

private:
    friend class FrameStore;
    friend struct detail::FrameStoreCore;
    StoredFrame(std::shared_ptr<detail::FrameStoreCore> core, int number, std::shared_ptr<const Raster> picture);

    std::shared_ptr<detail::FrameStoreCore> core_;
    const int number_;
    int width_ = 0, height_ = 0;
    std::shared_ptr<const Raster> held_; // under the core's lock; null once spilled
    bool written_ = false;               // the file is complete (under the core's lock)
};

using FrameRef = std::shared_ptr<const StoredFrame>;

// Memory the pictures of a store may take before the oldest written ones are dropped.
constexpr std::size_t kDefaultFrameBudget = std::size_t(1) << 30;

class FrameStore : public FrameSource {
public:
    FrameStore(const Workspace& workspace, std::size_t budgetBytes = kDefaultFrameBudget);
    // Finishes the files queued so far; handles that outlive the store keep their pictures
    // in memory and no longer touch the workspace.
    ~FrameStore() override;
    // Finishes the files queued so far and stops: frames let go afterwards keep their files
    // (a window closing removes the folder as a whole).
    void close();
    FrameStore(const FrameStore&) = delete;
    FrameStore& operator=(const FrameStore&) = delete;

    // A new frame of `picture` as a frame file written with `fileParams` would hold it
    // (their BMP depth, palette and compression; null: 24 bits). Its number is the next.
    FrameRef add(const Raster& picture, const PictureParams* fileParams = nullptr);
    // The same for a 24-bit picture, taken without a copy.
    FrameRef add(Raster&& picture);
    // A new frame holding the picture of captured frame `captured` as stored; its file is
    // a copy of that file. Null when the captured file is missing.
    FrameRef addCopyOfCaptured(int captured);
    // A new frame sharing `frame`'s picture under a number of its own.
    FrameRef duplicate(const FrameRef& frame);
    // The frame whose file `number` exists already (restore after an abnormal end); null
    // when the file is missing or unreadable. Later numbers follow it.
    FrameRef adopt(int number);

    // The number the next frame gets; skipTo makes it at least `number`.
    int nextNumber() const;
    void skipTo(int number);
    // Waits until every file queued so far is written (or deleted).
    void flush() const;
    // Bytes of pictures held in memory now.
    std::size_t heldBytes() const;

    // FrameSource over the frames alive: by number.
    std::shared_ptr<const Raster> picture(int number) const override;
    bool has(int number) const override;

private:
    FrameRef make(std::shared_ptr<const Raster> picture, std::shared_ptr<const std::vector<std::uint8_t>> file,
                  int copyOf = -1, FrameKind copyKind = FrameKind::Captured);
    std::shared_ptr<detail::FrameStoreCore> core_;
};

} // namespace kv
