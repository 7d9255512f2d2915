// StreamedDocument: a GIF written image by image.
#include "composer/gif_streamed_document.h"

#include "core/stream.h"

#include <vector>

namespace kv {

namespace {
constexpr std::size_t kScreenHeaderBytes = 13; // signature, version, logical screen descriptor
} // namespace

StreamedDocument::StreamedDocument(GifDocument& doc, Stream& out) : doc_(doc), out_(out), start_(out.position()) {
    MemoryStream global;
    doc.header.colorMap.saveToStream(global);
    headerBytes_ = kScreenHeaderBytes + global.data().size();
    const std::vector<std::uint8_t> room(headerBytes_, 0);
    out.writeBuffer(room.data(), room.size());
}

void StreamedDocument::writeNew() {
    for (; streaming_ && written_ < doc_.count(); ++written_) {
        GifFrame& image = doc_[written_];
        if (image.colorMap.count() == 0 && image.codeSize == 0) {
            streaming_ = false;
            return;
        }
        image.saveToStream(out_);
        std::vector<std::uint8_t>().swap(image.pixels);
        image.changed(); // frees the encoded data
    }
}

void StreamedDocument::finish() {
    // The document as it stands writes the same header: the written images keep their
    // descriptors, tables and extensions.
    MemoryStream whole;
    doc_.saveToStream(whole);
    for (int i = written_; i < doc_.count(); ++i) doc_[i].saveToStream(out_);
    out_.writeByte(whole.data().back()); // the trailer
    const std::uint64_t end = out_.position();
    out_.seek(start_);
    out_.writeBuffer(whole.data().data(), headerBytes_);
    out_.seek(end);
}

} // namespace kv
