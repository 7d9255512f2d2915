// The extension blocks' bytes: each block reads and writes its own content; the graphic
// control extension also keeps its frame's transparency in step.
#include "gif/gif_extensions.h"

#include "gif/gif_document.h"
#include "gif/gif_io.h"

#include <algorithm>
#include <cstring>

namespace kv {

using namespace gifio;

// The stream must be at the introducer: both it and the label are checked before the subclass
// reads its content, and a label other than this subclass's raises the mismatch error.
void GifExtension::loadFromStream(Stream& s) {
    if (ReadU8(s) != kExtensionIntroducer) throw GifError(gifmsg::InvalidIntroducer);
    if (ReadU8(s) != label()) throw GifError(gifmsg::ExtensionMismatch);
    loadContent(s);
}

namespace {

// Lines of text as sub-blocks of at most 255 bytes, then one zero byte for the whole text.
void WriteText(Stream& s, const std::vector<std::string>& lines) {
    // Each line is cut into sub-blocks of at most 255 bytes; a 600-byte line is written as 255,
    // 255 and 90, and ReadText gives it back as three lines. An empty line writes no sub-block at
    // all.
    for (const std::string& line : lines) {
        for (std::size_t i = 0; i < line.size(); i += 255) {
            const std::size_t n = std::min<std::size_t>(255, line.size() - i);
            s.writeByte(std::uint8_t(n));
            s.writeBuffer(line.data() + i, n);
        }
    }
    // One terminator ends the whole text, not each line.
    s.writeByte(0);
}

// Each sub-block becomes a line, up to the zero-length one.
std::vector<std::string> ReadText(Stream& s) {
    std::vector<std::string> lines;
    for (;;) {
        // A size byte of 0 is the terminator; every earlier sub-block of n bytes becomes a line of
        // n characters.
        const std::uint8_t n = ReadU8(s);
        if (n == 0) break;
        std::string line(n, '\0');
        ReadExact(s, line.data(), n);
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace

// Only the first graphic control extension made for a frame becomes its link; later ones leave the
// link unchanged.
GifGraphicControlExtension::GifGraphicControlExtension(GifFrame& owner) : GifExtension(owner) {
    if (!owner.graphicControlExtension) owner.graphicControlExtension = this;
}

// The link is cleared only when it points here, so destroying a second extension keeps the first
// one linked.
GifGraphicControlExtension::~GifGraphicControlExtension() {
    if (owner_->graphicControlExtension == this) owner_->graphicControlExtension = nullptr;
}

void GifGraphicControlExtension::saveToStream(Stream& s) const {
    // Always 8 bytes with block size 4, whatever blockSize holds; the delay is written low byte
    // first, so 300 (0x12C) becomes 0x2C, 0x01.
    const std::uint8_t b[8] = {kExtensionIntroducer, kGraphicControlLabel, 4, packed, std::uint8_t(delay),
                               std::uint8_t(delay >> 8), transparentColorIndex, 0};
    s.writeBuffer(b, sizeof b);
}

void GifGraphicControlExtension::loadContent(Stream& s) {
    // b starts zeroed, so a short read warns and fills the missing fields with zeros instead of
    // ending the load.
    std::uint8_t b[6] = {};
    if (s.read(b, 6) != 6) owner_->image().warning(this, gifmsg::PrematureEnd);
    blockSize = b[0];
    packed = b[1];
    delay = std::uint16_t(b[2] | (b[3] << 8));
    transparentColorIndex = b[4];
    terminator = b[5];
    // A set bit turns the frame's flag on; a clear bit leaves an earlier value of the flag alone.
    if (packed & 1) owner_->transparent = true;
}

void GifGraphicControlExtension::setTransparent(bool v) {
    // Keeps the packed bit and the frame's flag in step; setting packed directly changes only the
    // bit.
    packed = std::uint8_t(v ? packed | 1 : packed & ~1);
    owner_->transparent = v;
}

void GifGraphicControlExtension::setTransparentColor(int index) {
    const GifColorTable* map = owner_->activeColorMap();
    const int count = map ? map->count() : 0;
    // The count check applies only when a map with entries exists; with a 16-colour map, 16 warns
    // and stores 0, while with no map any index from 0 to 255 is kept.
    if ((count > 0 && index >= count) || index < 0 || index > 255) {
        owner_->image().warning(this, gifmsg::InvalidColorIndex);
        index = 0;
    }
    transparentColorIndex = std::uint8_t(index);
}

void GifTextExtension::saveToStream(Stream& s) const {
    s.writeByte(kExtensionIntroducer);
    s.writeByte(kPlainTextLabel);
    // The 13 header bytes are written back as loadContent read them, with no check of their
    // content.
    s.writeBuffer(header.data(), header.size());
    WriteText(s, text);
}

void GifTextExtension::loadContent(Stream& s) {
    ReadExact(s, header.data(), header.size());
    text = ReadText(s);
}

void GifCommentExtension::saveToStream(Stream& s) const {
    s.writeByte(kExtensionIntroducer);
    s.writeByte(kCommentLabel);
    WriteText(s, text);
}

void GifCommentExtension::loadContent(Stream& s) { text = ReadText(s); }

void GifApplicationExtension::saveToStream(Stream& s) const {
    s.writeByte(kExtensionIntroducer);
    s.writeByte(kApplicationLabel);
    // Always 11: the 8-byte identifier followed by the 3-byte authentication code.
    s.writeByte(11);
    s.writeBuffer(identifier.data(), identifier.size());
    s.writeBuffer(authentication.data(), authentication.size());
    saveData(s);
    s.writeByte(0);
}

void GifApplicationExtension::loadContent(Stream& s) {
    const std::uint8_t size = ReadU8(s);
    // Sizes 10 and from 11 up are read; smaller ones raise. Past 11, the extra bytes are skipped,
    // so a size of 14 skips 3 before the data sub-blocks.
    if (size == 10) {
        identifier.fill(0);
        authentication.fill(0);
    } else if (size < 11) {
        throw GifError(gifmsg::AppExtBlockSize);
    }
    std::uint8_t id[11];
    ReadExact(s, id, 11);
    std::memcpy(identifier.data(), id, 8);
    std::memcpy(authentication.data(), id + 8, 3);
    if (size == 10) Back(s);
    else Skip(s, size - 11u);
    loadData(s);
}

void GifApplicationExtension::saveData(Stream&) const {}

// The base class knows no data layout: an application block of an unexpected size
// cannot be read.
void GifApplicationExtension::loadData(Stream&) { throw GifError(gifmsg::AppExtBlockSize); }

GifLoopExtension::GifLoopExtension(GifFrame& owner) : GifApplicationExtension(owner) {
    std::memcpy(identifier.data(), "NETSCAPE", 8);
    std::memcpy(authentication.data(), "2.0", 3);
}

void GifLoopExtension::saveData(Stream& s) const {
    // The loop sub-block: size 3, id 1, then the count low byte first; an endless loop (0) writes
    // 3, 1, 0, 0.
    const std::uint8_t loop[4] = {3, 1, std::uint8_t(loops), std::uint8_t(loops >> 8)};
    s.writeBuffer(loop, 4);
    // The buffer sub-block (size 5, id 2, four bytes) appears only for a non-zero size, so a
    // default loop extension writes just the loop sub-block.
    if (bufferSize != 0) {
        s.writeByte(5);
        s.writeByte(2);
        s.writeU32(bufferSize);
    }
}

void GifLoopExtension::loadData(Stream& s) {
    for (;;) {
        const std::uint8_t n = ReadU8(s);
        if (n == 0) break;
        const std::uint8_t id = ReadU8(s);
        // Only the low three bits of the id select the sub-block, and a longer sub-block has its
        // tail skipped: n = 5 with id 1 reads the 2 count bytes and skips 2; an unknown id skips
        // its n - 1 remaining bytes.
        if ((id & 7) == 1) {
            if (n < 3) throw GifError(gifmsg::InvalidData);
            loops = readU16(s);
            Skip(s, n - 3u);
        } else if ((id & 7) == 2) {
            if (n < 5) throw GifError(gifmsg::InvalidData);
            bufferSize = readU32(s);
            Skip(s, n - 5u);
        } else {
            Skip(s, n - 1u);
        }
    }
}

void GifUnknownAppExtension::saveData(Stream& s) const {
    for (const GifBlock& b : blocks) {
        // Empty blocks are left out, since a size byte of 0 would end the data; saveToStream
        // writes the terminator.
        if (b.data.empty()) continue;
        s.writeByte(std::uint8_t(b.data.size()));
        s.writeBuffer(b.data.data(), b.data.size());
    }
}

void GifUnknownAppExtension::loadData(Stream& s) {
    blocks.clear();
    for (;;) {
        std::uint8_t n = 0;
        // The end of the stream ends the data as a terminator would; a block cut short within its
        // bytes is still read through ReadExact.
        if (s.read(&n, 1) != 1 || n == 0) break;
        GifBlock b;
        b.data.resize(n);
        ReadExact(s, b.data.data(), n);
        blocks.push_back(std::move(b));
    }
}

} // namespace kv
