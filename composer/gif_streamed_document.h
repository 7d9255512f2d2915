// Writing a GIF document while it is being built: each image goes to the stream as soon
// as it has joined the document and is then dropped from memory, so a long save holds only
// the images not written yet.
#pragma once
#include "composer/gif_shared_table.h"
#include "gif/gif_document.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <utility>
#include <vector>

namespace kv {

class Stream;
class WorkerPool;

// The bytes are those GifDocument::saveToStream would write for the finished document.
// The header depends on every image's colour table, so room for it is kept at the start
// and it is written last; the document's global table must be set before construction,
// unless room for a global table of 256 entries is asked for (roomForGlobalTable) and
// the table is set before finish.
class StreamedDocument {
public:
    StreamedDocument(GifDocument& doc, Stream& out, bool roomForGlobalTable = false);
    StreamedDocument(const StreamedDocument&) = delete;
    StreamedDocument& operator=(const StreamedDocument&) = delete;

    // Writes the images added since the last call (their image data prepared or not) and
    // drops their pixels and data. An image without a table of its own is coded with the
    // depth of the whole document: it and every later one wait for finish().
    void writeNew();
    // The images still held, the trailer, then the header. Raises "Unsupported GIF
    // version" when the document has no image.
    void finish() { finish({}); }
    // The same with some images already written put in again as `replaced` gives them
    // (their index, ascending, and their bytes as GifFrame::saveToStream writes them; the
    // document's own image must already read as the new one does for the header, e.g. its
    // table dropped): the file is rewritten forward in place, shorter, and cut at its end.
    // Nothing may follow the document in the stream.
    void finish(const std::vector<std::pair<int, std::vector<std::uint8_t>>>& replaced);

private:
    void rewrite(const std::vector<std::pair<int, std::vector<std::uint8_t>>>& replaced, std::size_t header);

    GifDocument& doc_;
    Stream& out_;
    std::uint64_t start_;     // where the header goes
    std::size_t headerBytes_; // signature, logical screen and the room for the global table
    int written_ = 0;         // images 0 .. written_ - 1 are in the stream
    bool streaming_ = true;
    std::vector<std::uint64_t> ends_; // where each written image ends in the stream
};

// The optimised save's document, written while its frames arrive: each frame is stored
// with its own table and written at once; the global table is chosen at the end
// (GlobalTableChooser) from the few frames held for it, and the frames that move onto it
// are put in again while the file is rewritten in place. Memory does not grow with the
// clip; the bytes are those of adding every frame to one document after ShareGlobalTable.
class StreamedOptimizedGif {
public:
    // Appends a stored frame to a document as the save writes it (position, delay, table).
    using AddFrame = std::function<void(GifDocument& doc, const StoredFrame& frame, std::uint16_t delay)>;
    // Compresses on `pool` when there is one; `idle` runs while this thread waits for it.
    StreamedOptimizedGif(Stream& out, WorkerPool* pool, int threads, std::function<void()> idle, AddFrame addFrame);
    ~StreamedOptimizedGif();
    StreamedOptimizedGif(const StreamedOptimizedGif&) = delete;
    StreamedOptimizedGif& operator=(const StreamedOptimizedGif&) = delete;

    // The next frame, in writing order, with its final delay.
    void add(StoredFrame&& frame, std::uint16_t delay);
    // Chooses the global table and finishes the file. "Unsupported GIF version" when no
    // frame came.
    void finish();
    // The frames held for the choice of the global table (a test's view of the memory).
    std::size_t heldFrames() const { return chooser_.held(); }

private:
    void writeCompressed();

    Stream& out_;
    WorkerPool* pool_;
    std::size_t batch_;
    std::function<void()> idle_;
    AddFrame addFrame_;
    std::unique_ptr<GifDocument> doc_;
    StreamedDocument streamed_;
    GlobalTableChooser chooser_;
    std::vector<std::uint16_t> delays_; // every frame's, for putting moved frames in again
    std::deque<std::future<void>> compressing_;
};

} // namespace kv
