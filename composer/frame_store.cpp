// The frame store. One writer thread takes the files in the order they were queued, so a
// file is deleted only after it was written; the pictures beyond the budget are dropped,
// oldest first, once their files are complete.
#include "composer/frame_store.h"

#include "core/errors.h"
#include "core/file_ops.h"
#include "core/stream.h"
#include "core/workspace.h"
#include "formats/bmp/bmp_picture_writer.h"
#include "formats/bmp/bmp_reader.h"
#include "formats/bmp/bmp_writer.h"
#include "formats/picture_loader.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace kv {

namespace {

std::size_t BytesOf(const Raster& r) { return r.rowStride() * std::size_t(r.height()); }

} // namespace

namespace detail {

struct FrameStoreCore {
    struct Task {
        int number = 0;
        enum Kind { Write, Copy, Delete } kind = Write;
        std::shared_ptr<const Raster> picture;                 // Write: encoded as a 24-bit or own-depth BMP
        std::shared_ptr<const std::vector<std::uint8_t>> file; // Write: the file's bytes, when made already
        int copyOf = -1;                                       // Copy: the frame file copied
        FrameKind copyKind = FrameKind::Captured;
    };

    FrameStoreCore(const Workspace& ws, std::size_t budget) : workspace(&ws), budget(budget) {}

    const Workspace* workspace; // null once the store has gone
    const std::size_t budget;
    mutable std::mutex mutex;
    std::condition_variable wake, idle;
    std::deque<Task> tasks;
    bool busy = false, stopping = false;
    int next = 0;
    std::size_t held = 0;
    std::map<int, const StoredFrame*> alive; // every frame with a handle
    std::deque<int> inMemory;                // numbers in the order their pictures came
    mutable std::mutex reading;              // one file read at a time (rename protocol)
    std::thread writer;

    void queue(Task t) {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (!workspace) return;
            tasks.push_back(std::move(t));
        }
        wake.notify_one();
    }

    void run() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stopping || !tasks.empty(); });
            if (tasks.empty()) return;
            Task t = std::move(tasks.front());
            tasks.pop_front();
            busy = true;
            const Workspace& ws = *workspace;
            lock.unlock();
            bool done = false;
            try {
                done = perform(ws, t);
            } catch (const std::exception&) {
                // A full disk: the frame stays in memory only, and is not offered back after a crash.
            }
            lock.lock();
            busy = false;
            if (done && t.kind != Task::Delete) {
                const auto it = alive.find(t.number);
                if (it != alive.end()) const_cast<StoredFrame*>(it->second)->written_ = true;
                spill();
            }
            if (tasks.empty()) idle.notify_all();
        }
    }

    static bool perform(const Workspace& ws, const Task& t) {
        switch (t.kind) {
        case Task::Delete:
            ws.deleteFrame(FrameKind::Animation, t.number);
            return true;
        case Task::Copy:
            // A captured frame's file becomes the animation frame's as it is (its own depth).
            if (CopyNoReplace(ws.storedName(t.copyKind, t.copyOf), ws.storedName(FrameKind::Animation, t.number)))
                return true;
            [[fallthrough]]; // the file copied went meanwhile: written from memory
        case Task::Write:
            ws.writeFrame(FrameKind::Animation, t.number, [&](const std::filesystem::path& path) {
                FileStream f(path, FileStream::Create);
                if (t.file) f.write(t.file->data(), t.file->size());
                else WriteBmp(f, *t.picture);
                f.flush(WriteDurability::System);
            });
            return true;
        }
        return false;
    }

    // Under the lock: drops the oldest written pictures while more than the budget is held.
    void spill() {
        std::size_t looked = inMemory.size();
        while (held > budget && looked-- > 0) {
            const int n = inMemory.front();
            inMemory.pop_front();
            const auto it = alive.find(n);
            if (it == alive.end()) continue;
            auto* frame = const_cast<StoredFrame*>(it->second);
            if (!frame->held_) continue;
            if (!frame->written_) {
                inMemory.push_back(n); // not on disk yet: kept until it is
                continue;
            }
            held -= BytesOf(*frame->held_);
            frame->held_.reset();
        }
    }
};

} // namespace detail

StoredFrame::StoredFrame(std::shared_ptr<detail::FrameStoreCore> core, int number, std::shared_ptr<const Raster> picture)
    : core_(std::move(core)), number_(number), width_(picture ? picture->width() : 0),
      height_(picture ? picture->height() : 0), held_(std::move(picture)) {}

StoredFrame::~StoredFrame() {
    bool open = false;
    {
        const std::lock_guard<std::mutex> lock(core_->mutex);
        core_->alive.erase(number_);
        if (held_) core_->held -= BytesOf(*held_);
        open = core_->workspace != nullptr;
    }
    if (open) core_->queue({number_, detail::FrameStoreCore::Task::Delete, nullptr, nullptr, -1, FrameKind::Animation});
}

std::shared_ptr<const Raster> StoredFrame::picture() const {
    const Workspace* ws = nullptr;
    {
        const std::lock_guard<std::mutex> lock(core_->mutex);
        if (held_) return held_;
        ws = core_->workspace;
    }
    if (!ws) return nullptr;
    const std::lock_guard<std::mutex> reading(core_->reading);
    std::optional<Raster> picture = ws->readFrame(FrameKind::Animation, number_);
    if (!picture) return nullptr;
    return std::make_shared<const Raster>(std::move(*picture));
}

FrameStore::FrameStore(const Workspace& workspace, std::size_t budgetBytes)
    : core_(std::make_shared<detail::FrameStoreCore>(workspace, budgetBytes)) {
    core_->writer = std::thread([core = core_.get()] { core->run(); });
}

FrameStore::~FrameStore() { close(); }

void FrameStore::close() {
    if (!core_->writer.joinable()) return;
    flush();
    {
        const std::lock_guard<std::mutex> lock(core_->mutex);
        core_->stopping = true;
    }
    core_->wake.notify_all();
    core_->writer.join();
    // Frames still alive (held by an undo history being torn down) keep what they hold.
    const std::lock_guard<std::mutex> lock(core_->mutex);
    core_->workspace = nullptr;
}

FrameRef FrameStore::make(std::shared_ptr<const Raster> picture, std::shared_ptr<const std::vector<std::uint8_t>> file,
                          int copyOf, FrameKind copyKind) {
    int number = 0;
    std::shared_ptr<StoredFrame> frame;
    {
        const std::lock_guard<std::mutex> lock(core_->mutex);
        number = core_->next++;
        frame.reset(new StoredFrame(core_, number, picture));
        core_->alive[number] = frame.get();
        core_->held += BytesOf(*picture);
        core_->inMemory.push_back(number);
    }
    using Task = detail::FrameStoreCore::Task;
    core_->queue({number, copyOf >= 0 ? Task::Copy : Task::Write, std::move(picture), std::move(file), copyOf, copyKind});
    return frame;
}

FrameRef FrameStore::add(Raster&& picture) {
    if (picture.pixelFormat() != PixelFormat::Bgr24) return add(static_cast<const Raster&>(picture));
    return make(std::make_shared<const Raster>(std::move(picture)), nullptr, -1);
}

FrameRef FrameStore::add(const Raster& picture, const PictureParams* fileParams) {
    PictureParams params = fileParams ? *fileParams : PictureParams{};
    params.dpiX = params.dpiY = 0; // frame files carry no resolution
    if (BmpDepthFor(params) == 24) return add(PrepareBmpPicture(picture, params));
    // Fewer bits: the picture is what the file gives back, so the file is made first.
    MemoryStream file;
    WriteBmpWithParams(file, picture, params);
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(file.data()));
    auto stored = std::make_shared<const Raster>(DecodeBmp(bytes->data(), bytes->size()));
    return make(std::move(stored), std::move(bytes), -1);
}

FrameRef FrameStore::addCopyOfCaptured(int captured) {
    const Workspace* ws = core_->workspace;
    std::optional<Raster> picture;
    {
        const std::lock_guard<std::mutex> reading(core_->reading);
        picture = ws->readFrame(FrameKind::Captured, captured);
    }
    if (!picture) return nullptr;
    return make(std::make_shared<const Raster>(std::move(*picture)), nullptr, captured, FrameKind::Captured);
}

FrameRef FrameStore::duplicate(const FrameRef& frame) {
    std::shared_ptr<const Raster> picture = frame->picture();
    if (!picture) throw LoadError("The frame file gf" + std::to_string(frame->number()) + " is missing");
    // The file is a copy of the frame's own once that is written (queued before this one).
    return make(std::move(picture), nullptr, frame->number(), FrameKind::Animation);
}

FrameRef FrameStore::adopt(int number) {
    std::optional<Raster> picture;
    {
        const std::lock_guard<std::mutex> reading(core_->reading);
        try {
            picture = core_->workspace->readFrame(FrameKind::Animation, number);
        } catch (const std::exception&) {
            return nullptr;
        }
    }
    if (!picture) return nullptr;
    auto held = std::make_shared<const Raster>(std::move(*picture));
    const std::lock_guard<std::mutex> lock(core_->mutex);
    std::shared_ptr<StoredFrame> frame(new StoredFrame(core_, number, held));
    frame->written_ = true;
    core_->alive[number] = frame.get();
    core_->held += BytesOf(*held);
    core_->inMemory.push_back(number);
    core_->next = std::max(core_->next, number + 1);
    core_->spill();
    return frame;
}

int FrameStore::nextNumber() const {
    const std::lock_guard<std::mutex> lock(core_->mutex);
    return core_->next;
}

void FrameStore::skipTo(int number) {
    const std::lock_guard<std::mutex> lock(core_->mutex);
    core_->next = std::max(core_->next, number);
}

void FrameStore::flush() const {
    std::unique_lock<std::mutex> lock(core_->mutex);
    core_->idle.wait(lock, [&] { return core_->tasks.empty() && !core_->busy; });
}

std::size_t FrameStore::heldBytes() const {
    const std::lock_guard<std::mutex> lock(core_->mutex);
    return core_->held;
}

std::shared_ptr<const Raster> FrameStore::picture(int number) const {
    const StoredFrame* frame = nullptr;
    {
        const std::lock_guard<std::mutex> lock(core_->mutex);
        const auto it = core_->alive.find(number);
        if (it == core_->alive.end()) return nullptr;
        if (it->second->held_) return it->second->held_;
        frame = it->second;
    }
    // Spilled: read back. The caller holds a handle of the frame for the while.
    return frame->picture();
}

bool FrameStore::has(int number) const {
    const std::lock_guard<std::mutex> lock(core_->mutex);
    return core_->alive.count(number) != 0;
}

} // namespace kv
