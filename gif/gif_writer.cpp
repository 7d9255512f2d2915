// The GIF writer: a document's header, logical screen and global map, then each frame's
// extensions, descriptor, local map and LZW-encoded data, then the trailer.
#include "gif/gif_document.h"

#include "core/file_ops.h"
#include "lzw/gif_lzw.h"
#include "lzw/lzw_encoder.h"

#include <algorithm>

namespace kv {

// With a local map the byte is rebuilt from it: 0x80 for present, 0x20 when optimized, and
// bitsPerPixel-1 in the low bits (16 entries at 4 bits give 0x83). Without one, only bits 0x40,
// 0x10 and 0x08 of the stored descriptor survive, so no stale table flag or size is written.
std::uint8_t GifFrame::writtenPackedFields() const {
    if (colorMap.count() > 0)
        return std::uint8_t(0x80 | (colorMap.optimized ? 0x20 : 0) | (colorMap.bitsPerPixel() - 1));
    return std::uint8_t(descriptor.packedFields & (0x40 | 0x10 | 0x08));
}

void GifFrame::encodeData(Stream& s) const {
    // The code size comes from the local map, else the stored codeSize, else the image; without a
    // map the colour count is 2^bits, e.g. 8 for 3 bits.
    int bits = colorMap.count() > 0 ? colorMap.bitsPerPixel() : codeSize > 0 ? codeSize : image_->bitsPerPixel();
    const int colours = colorMap.count() > 0 ? colorMap.count() : (1 << bits);
    // Interlace is read from the byte actually written, so the row order of the data matches the
    // descriptor.
    const bool interlaced = writtenPackedFields() & 0x40;
    // The Still coder does not check pixels against the colour count; LzwEncoder throws for an
    // index at or above it.
    if (image_->lzwCoder == GifLzwCoder::Still) GifLzwCompress(s, height(), width(), interlaced, pixels.data(), bits);
    else LzwEncoder().encode(s, bits, colours, pixels.data(), interlaced, height(), width());
}

// saveToStream prefers these cached bytes, so call this again after pixels or the map change.
void GifFrame::prepareImageData() {
    if (empty()) return;
    MemoryStream m;
    encodeData(m);
    encoded_ = std::move(m.data());
}

void GifFrame::saveToStream(Stream& s) {
    // Extensions go out even for an empty frame, which then writes nothing more.
    for (const auto& e : extensions) e->saveToStream(s);
    if (empty()) return;
    // Ten bytes: separator, four 16-bit fields low byte first, then the packed byte.
    std::uint8_t d[10] = {kImageSeparator,
                          std::uint8_t(descriptor.left), std::uint8_t(descriptor.left >> 8),
                          std::uint8_t(descriptor.top), std::uint8_t(descriptor.top >> 8),
                          std::uint8_t(descriptor.width), std::uint8_t(descriptor.width >> 8),
                          std::uint8_t(descriptor.height), std::uint8_t(descriptor.height >> 8),
                          writtenPackedFields()};
    s.writeBuffer(d, sizeof d);
    colorMap.saveToStream(s);
    if (!encoded_.empty()) s.writeBuffer(encoded_.data(), encoded_.size());
    else encodeData(s);
}

void GifDocument::saveToStream(Stream& s) {
    const GifVersion fileVersion = version();
    // An unknown version is rejected before any byte is written.
    if (fileVersion == GifVersion::Unknown) throw GifError(gifmsg::UnsupportedVersion);
    // Two three-character versions back to back, picked by offset 0 or 3.
    static const char kVersions[] = "87a89a";
    if (keepVersion) {
        s.writeBuffer(header.signature.data(), 3);
        s.writeBuffer(header.version.data(), 3);
    } else {
        s.writeBuffer("GIF", 3);
        s.writeBuffer(kVersions + (fileVersion == GifVersion::V87a ? 0 : 3), 3);
    }

    // Resolution is the largest bits-1 over every map; with global 4 bits and a local 8 bits it is
    // 7 while size stays 4.
    int resolution = 0, bits = 0;
    auto consider = [&](const GifColorTable& m) {
        const int b = m.bitsPerPixel();
        bits = std::max(bits, b);
        resolution = std::max(resolution, b - 1);
    };
    consider(header.colorMap);
    for (const auto& im : images) consider(im->colorMap);
    // With a global table the size bits announce that table, whose entries follow padded to
    // the power of two they name; a larger local table must not make the reader expect more.
    if (header.colorMap.count() > 0) bits = header.colorMap.bitsPerPixel();
    // That example packs 0x70 | 0x03 = 0x73, and the global flag below makes it 0xF3.
    std::uint8_t packed = std::uint8_t((resolution & 7) << 4 | (std::max(bits - 1, 0) & 7));
    if (header.colorMap.count() > 0) {
        packed |= 0x80;
        if (header.colorMap.optimized) packed |= 0x08;
    }
    // The computed byte is also stored back into the header.
    header.packed = packed;
    const std::uint8_t lsd[7] = {std::uint8_t(header.screenWidth), std::uint8_t(header.screenWidth >> 8),
                                 std::uint8_t(header.screenHeight), std::uint8_t(header.screenHeight >> 8), packed,
                                 header.backgroundColorIndex, header.aspectRatio};
    s.writeBuffer(lsd, sizeof lsd);
    if (packed & 0x80) header.colorMap.saveToStream(s);
    for (const auto& image : images) image->saveToStream(s);
    s.writeByte(kTrailer);
}

void GifDocument::saveToFile(const std::filesystem::path& path) {
    // Checked here so an unsupported version throws before SaveFileAtomically is entered.
    if (version() == GifVersion::Unknown) throw GifError(gifmsg::UnsupportedVersion);
    SaveFileAtomically(path, [&](const std::filesystem::path& temp) {
        FileStream f(temp, FileStream::Create);
        saveToStream(f);
        // Flushed inside the callback so every byte is in the file before the callback returns.
        f.flush();
    });
}

} // namespace kv
