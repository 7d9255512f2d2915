// Writing a GIF document while it is being built: each image goes to the stream as soon
// as it has joined the document and is then dropped from memory, so a long save holds only
// the images not written yet.
#pragma once
#include "gif/gif_document.h"

#include <cstddef>
#include <cstdint>

namespace kv {

class Stream;

// The bytes are those GifDocument::saveToStream would write for the finished document.
// The header depends on every image's colour table, so room for it is kept at the start
// and it is written last; the document's global table must be set before construction.
class StreamedDocument {
public:
    StreamedDocument(GifDocument& doc, Stream& out);
    StreamedDocument(const StreamedDocument&) = delete;
    StreamedDocument& operator=(const StreamedDocument&) = delete;

    // Writes the images added since the last call (their image data prepared or not) and
    // drops their pixels and data. An image without a table of its own is coded with the
    // depth of the whole document: it and every later one wait for finish().
    void writeNew();
    // The images still held, the trailer, then the header. Raises "Unsupported GIF
    // version" when the document has no image.
    void finish();

private:
    GifDocument& doc_;
    Stream& out_;
    std::uint64_t start_;     // where the header goes
    std::size_t headerBytes_; // signature, logical screen and global table
    int written_ = 0;         // images 0 .. written_ - 1 are in the stream
    bool streaming_ = true;
};

} // namespace kv
