// StreamedDocument: a GIF written image by image; StreamedOptimizedGif: the optimised save
// on it.
#include "composer/gif_streamed_document.h"

#include "core/stream.h"
#include "core/worker_pool.h"
#include "gif/gif_animation.h"

#include <algorithm>

namespace kv {

namespace {
constexpr std::size_t kScreenHeaderBytes = 13; // signature, version, logical screen descriptor
constexpr std::size_t kLargestTableBytes = 3 * 256;
constexpr std::uint8_t kTrailerByte = 0x3B;
constexpr std::size_t kRewriteChunk = 1 << 20;

std::size_t GlobalTableBytes(const GifDocument& doc) {
    MemoryStream table;
    doc.header.colorMap.saveToStream(table);
    return table.data().size();
}
} // namespace

StreamedDocument::StreamedDocument(GifDocument& doc, Stream& out, bool roomForGlobalTable)
    : doc_(doc), out_(out), start_(out.position()) {
    const std::size_t table = GlobalTableBytes(doc);
    headerBytes_ = kScreenHeaderBytes + (roomForGlobalTable ? std::max(table, kLargestTableBytes) : table);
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
        ends_.push_back(out_.position());
        std::vector<std::uint8_t>().swap(image.pixels);
        image.changed(); // frees the encoded data
    }
}

void StreamedDocument::finish(const std::vector<std::pair<int, std::vector<std::uint8_t>>>& replaced) {
    // The document as it stands writes the same header: the written images keep their
    // descriptors, tables and extensions.
    MemoryStream whole;
    doc_.saveToStream(whole);
    const std::size_t header = kScreenHeaderBytes + GlobalTableBytes(doc_);
    if (!replaced.empty() || header != headerBytes_) {
        for (; written_ < doc_.count(); ++written_) {
            doc_[written_].saveToStream(out_);
            ends_.push_back(out_.position());
        }
        rewrite(replaced, header);
    } else {
        for (int i = written_; i < doc_.count(); ++i) doc_[i].saveToStream(out_);
        out_.writeByte(kTrailerByte);
    }
    const std::uint64_t end = out_.position();
    out_.seek(start_);
    out_.writeBuffer(whole.data().data(), header);
    out_.seek(end);
}

// Moves every image towards the start as far as the header's real size and the replaced
// images let it, reading ahead of where it writes: an image only ever moves towards the
// start by what the images before it gave up, so little is held at once.
void StreamedDocument::rewrite(const std::vector<std::pair<int, std::vector<std::uint8_t>>>& replaced,
                               std::size_t header) {
    std::uint64_t read = start_ + headerBytes_; // the bytes before it are taken or not needed
    std::uint64_t write = start_ + header;
    std::vector<std::uint8_t> pending; // taken, not yet written back
    std::size_t done = 0;
    const auto put = [&](bool all) {
        std::size_t n = pending.size() - done;
        if (!all) n = std::size_t(std::min<std::uint64_t>(n, read > write ? read - write : 0));
        if (n == 0) return;
        out_.seek(write);
        out_.writeBuffer(pending.data() + done, n);
        write += n;
        done += n;
        if (done == pending.size()) {
            pending.clear();
            done = 0;
        }
    };
    std::vector<std::uint8_t> chunk(kRewriteChunk);
    std::size_t next = 0;
    for (int i = 0; i < written_; ++i) {
        const std::uint64_t end = ends_[std::size_t(i)];
        if (next < replaced.size() && replaced[next].first == i) {
            read = end; // the image as first written is not needed
            pending.insert(pending.end(), replaced[next].second.begin(), replaced[next].second.end());
            ++next;
        }
        while (read < end) {
            const std::size_t n = std::size_t(std::min<std::uint64_t>(chunk.size(), end - read));
            out_.seek(read);
            out_.readBuffer(chunk.data(), n);
            read += n;
            pending.insert(pending.end(), chunk.begin(), chunk.begin() + std::ptrdiff_t(n));
            put(false);
        }
        put(false);
    }
    put(true);
    out_.seek(write);
    out_.writeByte(kTrailerByte);
    out_.truncate(write + 1);
    out_.seek(write + 1);
}

StreamedOptimizedGif::StreamedOptimizedGif(Stream& out, WorkerPool* pool, int threads, std::function<void()> idle,
                                           AddFrame addFrame)
    : out_(out), pool_(pool), batch_(std::size_t(std::max(threads, 1))), idle_(std::move(idle)),
      addFrame_(std::move(addFrame)), doc_(NewAnimationDocument()), streamed_(*doc_, out, true) {}

StreamedOptimizedGif::~StreamedOptimizedGif() {
    // A failing save still waits for the jobs that use its images.
    for (auto& c : compressing_)
        if (c.valid()) WorkerPool::wait(c);
}

void StreamedOptimizedGif::add(StoredFrame&& frame, std::uint16_t delay) {
    chooser_.add(frame);
    delays_.push_back(delay);
    addFrame_(*doc_, frame, delay);
    frame = StoredFrame();
    if (!pool_) {
        streamed_.writeNew();
        return;
    }
    GifFrame* image = &(*doc_)[doc_->count() - 1];
    compressing_.push_back(pool_->submit([image] { image->prepareImageData(); }));
    if (compressing_.size() >= batch_) writeCompressed();
}

void StreamedOptimizedGif::writeCompressed() {
    for (auto& c : compressing_) WorkerPool::wait(c, idle_);
    while (!compressing_.empty()) {
        std::future<void> c = std::move(compressing_.front());
        compressing_.pop_front();
        c.get();
    }
    streamed_.writeNew();
}

void StreamedOptimizedGif::finish() {
    writeCompressed();
    std::vector<std::pair<std::size_t, StoredFrame>> moved;
    std::vector<Rgb> table = chooser_.choose(pool_, moved);
    // Whole, as written: a frame's transparent entry may be one of the padding entries, and
    // only an entry of the table can be made transparent.
    if (!table.empty()) table.resize(std::size_t(1) << TableBits(int(table.size())), kBlack);
    doc_->header.colorMap.importPalette(table);
    std::vector<std::pair<int, std::vector<std::uint8_t>>> replaced;
    for (const auto& [index, frame] : moved) {
        // The image as the document would hold it: the loop extension only on the first.
        const std::unique_ptr<GifDocument> scratch = NewAnimationDocument();
        scratch->header.colorMap.importPalette(table); // what its transparent entry is checked against
        if (index > 0) {
            StoredFrame filler;
            filler.picture.width = filler.picture.height = 1;
            filler.picture.indices = {0};
            filler.picture.palette = {kBlack};
            addFrame_(*scratch, filler, 0);
        }
        addFrame_(*scratch, frame, delays_[index]);
        MemoryStream bytes;
        (*scratch)[scratch->count() - 1].saveToStream(bytes);
        replaced.emplace_back(int(index), std::move(bytes.data()));
        (*doc_)[int(index)].colorMap.clear();
    }
    streamed_.finish(replaced);
}

} // namespace kv
