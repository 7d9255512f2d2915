// The GIF document model and its writer: colour maps, extensions, images, the document,
// converting bitmaps into images, and the byte stream of a GIF file.
#include "gif/gif_image.h"

#include "core/file_ops.h"
#include "gif/gif_io.h"
#include "gif/lzw_encoder.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace kv {

using namespace gifio;

// ---- Colour maps -------------------------------------------------------------------

void GifColorTable::add(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // The check comes before the append, so count() never exceeds 256 and every index fits a byte.
    // A rejected colour leaves the map unchanged.
    if (count() >= 256) throw GifError(gifmsg::ColorTableOverflow);
    rgb_.push_back(r);
    rgb_.push_back(g);
    rgb_.push_back(b);
}

int GifColorTable::bitsPerPixel() const {
    const int n = count();
    if (n == 0) return 0;
    // b starts at 1, so 1 or 2 colours give 1. With 5 colours, b steps 1 (2 < 5), 2 (4 < 5), 3 (8
    // >= 5) and returns 3.
    int b = 1;
    while ((1 << b) < n) ++b;
    return b;
}

void GifColorTable::importPalette(const std::vector<Rgb>& table) {
    clear();
    // clear() also resets Optimized. Entries past 256 are ignored, so add never throws here.
    for (std::size_t i = 0; i < table.size() && i < 256; ++i) add(RedOf(table[i]), GreenOf(table[i]), BlueOf(table[i]));
}

void GifColorTable::saveToStream(Stream& s) const {
    // An empty map writes nothing, which matches the writers that set no table flag for a count of
    // 0.
    if (rgb_.empty()) return;
    s.writeBuffer(rgb_.data(), rgb_.size());
    // The table is padded to the power-of-two size its depth declares. For 5 colours the depth is
    // 3, so 8 entries (24 bytes) are due: 15 bytes are written and 9 zero bytes pad the rest. The
    // count is at most 256, so the padding always fits the 768-byte zero buffer.
    const std::size_t pad = (std::size_t(1) << bitsPerPixel()) * 3 - rgb_.size();
    if (pad > 0) {
        const std::uint8_t zeros[768] = {};
        s.writeBuffer(zeros, pad);
    }
}

void GifColorTable::loadFromStream(Stream& s, int count) {
    clear();
    // A negative count reads nothing, and a count above 256 reads only 256 triples.
    count = std::clamp(count, 0, 256);
    rgb_.resize(std::size_t(count) * 3);
    try {
        ReadExact(s, rgb_.data(), rgb_.size());
    } catch (...) {
        // On a short read the map is left empty before the error propagates.
        rgb_.clear();
        throw;
    }
}

// ---- Extensions --------------------------------------------------------------------

void GifExtension::loadFromStream(Stream& s) {
    // The introducer and label are read here, so the stream must stand at the introducer byte and
    // not after the label.
    if (ReadU8(s) != kExtensionIntroducer) throw GifError(gifmsg::InvalidIntroducer);
    if (ReadU8(s) != label()) throw GifError(gifmsg::ExtensionMismatch);
    loadContent(s);
}

namespace {

// Lines of text as sub-blocks of at most 255 bytes, then one zero byte for the whole text.
void WriteText(Stream& s, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        // A line longer than 255 bytes is split into several sub-blocks, so 300 bytes become 255 +
        // 45 and read back as two lines. An empty line writes no sub-block and is gone after a
        // reload.
        for (std::size_t i = 0; i < line.size(); i += 255) {
            const std::size_t n = std::min<std::size_t>(255, line.size() - i);
            s.writeByte(std::uint8_t(n));
            s.writeBuffer(line.data() + i, n);
        }
    }
    s.writeByte(0);
}

// Each sub-block becomes a line, up to the zero-length one.
std::vector<std::string> ReadText(Stream& s) {
    std::vector<std::string> lines;
    for (;;) {
        // Each non-zero size byte starts one sub-block, and a short sub-block raises through
        // ReadExact.
        const std::uint8_t n = ReadU8(s);
        if (n == 0) break;
        std::string line(n, '\0');
        ReadExact(s, line.data(), n);
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace

GifGraphicControlExtension::GifGraphicControlExtension(GifFrame& owner) : GifExtension(owner) {
    // Only the first graphic control extension created for an image registers. Later ones are
    // saved with the others, but bitmap() ignores them.
    if (!owner.GraphicControlExtension) owner.GraphicControlExtension = this;
}

GifGraphicControlExtension::~GifGraphicControlExtension() {
    // The pointer is cleared only if it points here, so destroying a later extension keeps the
    // first registered. GifFrame's destructor empties its extension list before the frame goes, so
    // owner_ is still usable here.
    if (owner_->GraphicControlExtension == this) owner_->GraphicControlExtension = nullptr;
}

void GifGraphicControlExtension::saveToStream(Stream& s) const {
    // Always eight bytes: introducer, label, block size 4, packed byte, delay low then high byte,
    // transparent index, and a zero terminator. The stored BlockSize and Terminator do not take
    // part.
    const std::uint8_t b[8] = {kExtensionIntroducer, kGraphicControlLabel, 4, Packed, std::uint8_t(Delay),
                               std::uint8_t(Delay >> 8), TransparentColorIndex, 0};
    s.writeBuffer(b, sizeof b);
}

void GifGraphicControlExtension::loadContent(Stream& s) {
    std::uint8_t b[6] = {};
    // A short read only warns. The bytes that did not arrive stay 0 from the initialiser.
    if (s.read(b, 6) != 6) owner_->image().warning(this, gifmsg::PrematureEnd);
    BlockSize = b[0];
    Packed = b[1];
    Delay = std::uint16_t(b[2] | (b[3] << 8));
    TransparentColorIndex = b[4];
    Terminator = b[5];
    // Loading sets the image's transparent flag when bit 0 is set, but never clears it.
    if (Packed & 1) owner_->transparent = true;
}

void GifGraphicControlExtension::setTransparent(bool v) {
    // Bit 0 of Packed and the image's flag are set together, so bitmap() sees the same
    // transparency the file will carry.
    Packed = std::uint8_t(v ? Packed | 1 : Packed & ~1);
    owner_->transparent = v;
}

void GifGraphicControlExtension::setTransparentColor(int index) {
    const GifColorTable* map = owner_->activeColorMap();
    const int count = map ? map->count() : 0;
    // With an active map of 16 colours, index 16 warns and stores 0. With no active map the count
    // is 0, so any index from 0 to 255 is accepted.
    if ((count > 0 && index >= count) || index < 0 || index > 255) {
        owner_->image().warning(this, gifmsg::InvalidColorIndex);
        index = 0;
    }
    TransparentColorIndex = std::uint8_t(index);
}

void GifTextExtension::saveToStream(Stream& s) const {
    s.writeByte(kExtensionIntroducer);
    s.writeByte(kPlainTextLabel);
    // The 13 stored header bytes are written and read back verbatim, with no check of their
    // content.
    s.writeBuffer(Header.data(), Header.size());
    WriteText(s, text);
}

void GifTextExtension::loadContent(Stream& s) {
    ReadExact(s, Header.data(), Header.size());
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
    // The block size 11 covers the 8 identifier bytes and the 3 authentication bytes.
    s.writeByte(11);
    s.writeBuffer(Identifier.data(), Identifier.size());
    s.writeBuffer(Authentication.data(), Authentication.size());
    // A subclass writes only its data sub-blocks. The terminating zero byte is written here, after
    // them.
    saveData(s);
    s.writeByte(0);
}

void GifApplicationExtension::loadContent(Stream& s) {
    const std::uint8_t size = ReadU8(s);
    // For a size of 10, one byte more than the block is read below, and Back(s) is applied before
    // the data is read.
    if (size == 10) {
        Identifier.fill(0);
        Authentication.fill(0);
    } else if (size < 11) {
        // Sizes from 0 to 9 are rejected.
        throw GifError(gifmsg::AppExtBlockSize);
    }
    std::uint8_t id[11];
    ReadExact(s, id, 11);
    std::memcpy(Identifier.data(), id, 8);
    std::memcpy(Authentication.data(), id + 8, 3);
    if (size == 10) Back(s);
    else Skip(s, size - 11u);
    loadData(s);
}

void GifApplicationExtension::saveData(Stream&) const {}

// The base class knows no data layout: an application block of an unexpected size
// cannot be read.
void GifApplicationExtension::loadData(Stream&) { throw GifError(gifmsg::AppExtBlockSize); }

GifLoopExtension::GifLoopExtension(GifFrame& owner) : GifApplicationExtension(owner) {
    // The 8 identifier bytes and 3 authentication bytes are copied without a terminating null.
    std::memcpy(Identifier.data(), "NETSCAPE", 8);
    std::memcpy(Authentication.data(), "2.0", 3);
}

void GifLoopExtension::saveData(Stream& s) const {
    // A 3-byte sub-block: id 1, then Loops low byte first. For example, Loops 300 is written as 3,
    // 1, 0x2C, 0x01.
    const std::uint8_t loop[4] = {3, 1, std::uint8_t(Loops), std::uint8_t(Loops >> 8)};
    s.writeBuffer(loop, 4);
    // The buffer sub-block is 5 bytes long: id 2, then the 4-byte value in writeU32's byte order.
    if (BufferSize != 0) {
        s.writeByte(5);
        s.writeByte(2);
        s.writeU32(BufferSize);
    }
}

void GifLoopExtension::loadData(Stream& s) {
    for (;;) {
        const std::uint8_t n = ReadU8(s);
        if (n == 0) break;
        const std::uint8_t id = ReadU8(s);
        // The sub-block id is taken from its low three bits. n counts the id byte, so a loop block
        // needs at least 3 bytes and a buffer block at least 5. Any extra bytes are skipped, and
        // sub-blocks with other ids are skipped whole.
        if ((id & 7) == 1) {
            if (n < 3) throw GifError(gifmsg::InvalidData);
            Loops = readU16(s);
            Skip(s, n - 3u);
        } else if ((id & 7) == 2) {
            if (n < 5) throw GifError(gifmsg::InvalidData);
            BufferSize = readU32(s);
            Skip(s, n - 5u);
        } else {
            Skip(s, n - 1u);
        }
    }
}

void GifUnknownAppExtension::saveData(Stream& s) const {
    for (const GifBlock& b : Blocks) {
        // Empty blocks are left out, because a zero size byte would end the data at that point.
        if (b.data.empty()) continue;
        s.writeByte(std::uint8_t(b.data.size()));
        s.writeBuffer(b.data.data(), b.data.size());
    }
}

void GifUnknownAppExtension::loadData(Stream& s) {
    Blocks.clear();
    for (;;) {
        std::uint8_t n = 0;
        // Reading stops at a zero size byte or at the end of the stream, without an error for a
        // missing terminator.
        if (s.read(&n, 1) != 1 || n == 0) break;
        GifBlock b;
        b.data.resize(n);
        ReadExact(s, b.data.data(), n);
        Blocks.push_back(std::move(b));
    }
}

// ---- Images ------------------------------------------------------------------------

void GifFrame::clear() {
    // Clearing the list destroys any registered graphic control extension, whose destructor resets
    // the pointer. The next line sets it to null regardless.
    Extensions.clear();
    GraphicControlExtension = nullptr;
    ColorMap.clear();
    Pixels.clear();
    Descriptor = GifImageDescriptor{};
    transparent = false;
    changed();
}

void GifFrame::changed() {
    bitmap_.reset();
    mask_.clear();
    encoded_.clear();
}

const GifColorTable* GifFrame::activeColorMap() const {
    // The lookup order is the local map, then the global map, then the first image's local map.
    // The result is null only when all three are empty, which bitmap() turns into the colour-table
    // error.
    if (ColorMap.count() > 0) return &ColorMap;
    const GifDocument& doc = *image_;
    if (doc.Header.ColorMap.count() > 0) return &doc.Header.ColorMap;
    if (!doc.Images.empty() && doc.Images.front()->ColorMap.count() > 0) return &doc.Images.front()->ColorMap;
    return nullptr;
}

const Raster* GifFrame::bitmap() {
    // The cache is returned until changed() drops it, so editing Pixels without calling changed()
    // still returns the earlier rendering.
    if (bitmap_) return &*bitmap_;
    const GifColorTable* map = activeColorMap();
    if (!map) throw GifError(gifmsg::NoColorTable);
    // The colour-map check comes first, so an empty image without any map throws instead of
    // returning null.
    if (empty()) return nullptr;
    const int w = width(), h = height();
    Raster bmp = Raster::forOverwrite(w, h, PixelFormat::Indexed8); // every row is copied in below
    auto& table = bmp.palette();
    // The palette always has 256 entries. Those past the map's count stay 0, so every byte value
    // indexes a defined colour.
    table.assign(256, 0);
    for (int i = 0; i < map->count(); ++i) table[std::size_t(i)] = map->color(i);
    // -1 never equals a byte, so no pixel is marked when the image has no registered graphic
    // control extension.
    const int transparentIndex = transparent && GraphicControlExtension ? GraphicControlExtension->TransparentColorIndex : -1;
    // Mask rows are padded to 16 bits. For a width of 20, (20 + 15) / 16 = 2 words, so each row
    // takes 4 bytes.
    const std::size_t maskStride = std::size_t((w + 15) / 16) * 2;
    std::vector<std::uint8_t> mask;
    bool anyTransparent = false;
    if (transparent) mask.assign(maskStride * std::size_t(h), 0);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = Pixels.data() + std::size_t(y) * std::size_t(w);
        std::memcpy(bmp.scanLine(y), src, std::size_t(w));
        if (transparent) {
            std::uint8_t* m = mask.data() + std::size_t(y) * maskStride;
            for (int x = 0; x < w; ++x)
                if (src[x] == transparentIndex) {
                    // Bit 7 of byte x / 8 is the leftmost pixel, so x = 10 sets 0x20 in byte 1.
                    m[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
                    anyTransparent = true;
                }
        }
        // Progress is reported every 32 rows, so a height of 100 reports 0, 32, 64 and 96 percent.
        if (y % 32 == 0) image_->Progress(GifProgressStage::Running, h > 0 ? y * 100 / h : 0, "Rendering...");
    }
    // When no pixel matched, mask_ keeps what it held, which is empty after changed().
    if (anyTransparent) mask_ = std::move(mask);
    bitmap_ = std::move(bmp);
    return &*bitmap_;
}

std::uint8_t GifFrame::writtenPackedFields() const {
    if (ColorMap.count() > 0)
        return std::uint8_t(0x80 | (ColorMap.Optimized ? 0x20 : 0) | (ColorMap.bitsPerPixel() - 1));
    // Without a local map, only the stored bits 0x40, 0x10 and 0x08 are kept. The table flag and
    // size bits stay 0 because no table follows.
    return std::uint8_t(Descriptor.PackedFields & (0x40 | 0x10 | 0x08));
}

bool GifFrame::needs89a() const { return ColorMap.Optimized || !Extensions.empty(); }

void GifFrame::encodeData(Stream& s) const {
    // Without a local map the document's largest depth over all maps is used, and the colour count
    // becomes 2 to that power.
    int bits = ColorMap.count() > 0 ? ColorMap.bitsPerPixel() : image_->bitsPerPixel();
    const int colours = ColorMap.count() > 0 ? ColorMap.count() : (1 << bits);
    // Interlacing is read from the byte the descriptor will carry, so the row order of the encoded
    // data matches what the file declares.
    const bool interlaced = writtenPackedFields() & 0x40;
    LzwEncoder().encode(s, bits, colours, Pixels.data(), interlaced, height(), width());
}

void GifFrame::prepareImageData() {
    // An empty image prepares nothing, just as saveToStream writes no descriptor or data for it.
    if (empty()) return;
    MemoryStream m;
    encodeData(m);
    // The prepared block is used by the next saveToStream until changed() clears it.
    encoded_ = std::move(m.data());
}

void GifFrame::saveToStream(Stream& s) {
    // Extensions are written even for an empty image, which then adds no descriptor after them.
    for (const auto& e : Extensions) e->saveToStream(s);
    if (empty()) return;
    // The ten descriptor bytes: separator, then left, top, width and height each low byte first,
    // then the packed byte.
    std::uint8_t d[10] = {kImageSeparator,
                          std::uint8_t(Descriptor.left), std::uint8_t(Descriptor.left >> 8),
                          std::uint8_t(Descriptor.top), std::uint8_t(Descriptor.top >> 8),
                          std::uint8_t(Descriptor.width), std::uint8_t(Descriptor.width >> 8),
                          std::uint8_t(Descriptor.height), std::uint8_t(Descriptor.height >> 8),
                          writtenPackedFields()};
    s.writeBuffer(d, sizeof d);
    // The local map follows the descriptor. An empty map writes nothing, matching the cleared
    // table flag.
    ColorMap.saveToStream(s);
    // Prepared data is written as it is. Without it, the data is encoded straight into the stream.
    if (!encoded_.empty()) s.writeBuffer(encoded_.data(), encoded_.size());
    else encodeData(s);
}

// ---- The document ------------------------------------------------------------------

void GifDocument::warning(const void* sender, const std::string& message) const {
    // Without a handler, warnings are dropped.
    if (OnWarning) OnWarning(sender, GifSeverity::Warning, message);
}

void GifDocument::Progress(GifProgressStage stage, int percent, const std::string& message) const {
    if (OnProgress) OnProgress(this, stage, percent, message);
}

void GifDocument::clear() {
    Images.clear();
    // The header returns to its defaults: screen size 0 and an empty global map. The settings are
    // kept.
    Header = GifHeader{};
}

int GifDocument::bitsPerPixel() const {
    int bits = Header.ColorMap.bitsPerPixel();
    // Gives 0 when every map is empty.
    for (const auto& im : Images) bits = std::max(bits, im->ColorMap.bitsPerPixel());
    return bits;
}

GifVersion GifDocument::version() const {
    // A document without images gives Unknown, which both save paths reject.
    if (Images.empty()) return GifVersion::Unknown;
    for (const auto& im : Images)
        if (im->needs89a()) return GifVersion::V89a;
    return GifVersion::V87a;
}

void GifDocument::growScreenFor(const GifFrame& image) {
    const int right = image.left() + image.width();
    const int bottom = image.top() + image.height();
    // The screen grows to the image's right edge, capped at 65535. With a screen 100 wide, an
    // image at left 50 with width 80 gives 130: both warnings fire, and the width becomes 130. A
    // screen of width 0 grows without a warning.
    if (right > Header.screenWidth) {
        if (Header.screenWidth > 0) {
            warning(this, gifmsg::WidthTooSmall);
            warning(this, gifmsg::ExceedsScreen);
        }
        Header.screenWidth = std::uint16_t(std::min(right, 0xFFFF));
    }
    if (bottom > Header.screenHeight) {
        if (Header.screenHeight > 0) {
            warning(this, gifmsg::HeightTooSmall);
            warning(this, gifmsg::ExceedsScreen);
        }
        Header.screenHeight = std::uint16_t(std::min(bottom, 0xFFFF));
    }
}

int GifDocument::add(const Raster& bitmap) {
    auto image = std::make_unique<GifFrame>(*this);
    image->clear();
    if (!bitmap.empty()) {
        // GIF sizes are 16-bit; a larger picture cannot become an image.
        if (bitmap.width() > 0xFFFF || bitmap.height() > 0xFFFF) throw GifError(gifmsg::InvalidDimensions);
        const std::uint16_t oldW = Header.screenWidth, oldH = Header.screenHeight;
        try {
            image->Descriptor.width = std::uint16_t(bitmap.width());
            image->Descriptor.height = std::uint16_t(bitmap.height());
            growScreenFor(*image);
            const Raster* src = &bitmap;
            Raster reduced;
            const PixelFormat pf = bitmap.pixelFormat();
            if (pf == PixelFormat::Bgr24) {
                if (Reduction != ReductionMethod::None) {
                    // Reduction uses the document's Dither and ReductionBits settings.
                    reduced = ReduceToPalette(bitmap, Reduction, Dither, nullptr, ReductionBits);
                    src = &reduced;
                }
            }
            const int w = bitmap.width(), h = bitmap.height();
            image->Pixels.assign(std::size_t(w) * std::size_t(h), 0);
            Progress(GifProgressStage::Starting, 0, "Converting...");
            if (src->empty()) {
                image->Pixels.clear(); // nothing to convert: the image stays empty
            } else if (src->pixelFormat() == PixelFormat::Bgr24) {
                std::map<Rgb, int> index;
                for (int y = 0; y < h; ++y) {
                    const std::uint8_t* p = src->scanLine(y);
                    std::uint8_t* out = image->Pixels.data() + std::size_t(y) * std::size_t(w);
                    for (int x = 0; x < w; ++x, p += 3) {
                        const Rgb c = MakeRgb(p[2], p[1], p[0]);
                        auto it = index.find(c);
                        if (it == index.end()) {
                            image->ColorMap.add(p[2], p[1], p[0]);
                            it = index.emplace(c, image->ColorMap.count() - 1).first;
                        }
                        out[x] = std::uint8_t(it->second);
                    }
                }
            } else {
                image->ColorMap.importPalette(src->palette());
                for (int y = 0; y < h; ++y) {
                    std::uint8_t* out = image->Pixels.data() + std::size_t(y) * std::size_t(w);
                    if (src->pixelFormat() == PixelFormat::Indexed8) std::memcpy(out, src->scanLine(y), std::size_t(w));
                    else
                        for (int x = 0; x < w; ++x) out[x] = std::uint8_t(src->pixelIndex(x, y));
                }
            }
            // The Ending report is reached only when the conversion succeeds. A throw skips it and
            // goes to the catch block.
            Progress(GifProgressStage::Ending, 100, "Converting...");
        } catch (...) {
            Header.screenWidth = oldW;
            Header.screenHeight = oldH;
            throw;
        }
    }
    Images.push_back(std::move(image));
    return count() - 1;
}

int GifDocument::add(std::unique_ptr<GifFrame> image) {
    // The image is taken by value, so when this throws, the unique_ptr destroys the rejected
    // image.
    if (!image || &image->image() != this) throw GifError(gifmsg::ObjectNotSupported);
    Images.push_back(std::move(image));
    return count() - 1;
}

void GifDocument::assign(const GifDocument& source) {
    // Without this early return, clear() would destroy the source's own images before they are
    // copied.
    if (&source == this) return;
    clear();
    // Only the fields listed here are copied. The other settings keep this document's values.
    Header.Signature = source.Header.Signature;
    Header.version = source.Header.version;
    Header.screenWidth = source.Header.screenWidth;
    Header.screenHeight = source.Header.screenHeight;
    Header.Packed = source.Header.Packed;
    Header.BackgroundColorIndex = source.Header.BackgroundColorIndex;
    Header.AspectRatio = source.Header.AspectRatio;
    Header.ColorMap = source.Header.ColorMap;
    DrawOptions = source.DrawOptions;
    Reduction = source.Reduction;
    Dither = source.Dither;
    ThreadPriority = source.ThreadPriority;
    for (std::size_t i = 0; i < source.Images.size(); ++i) {
        const GifFrame& from = *source.Images[i];
        auto to = std::make_unique<GifFrame>(*this);
        to->Descriptor = from.Descriptor;
        to->Pixels = from.Pixels;
        to->ColorMap = from.ColorMap;
        // The rendering and prepared data are copied with the pixels, so the copy does not have to
        // render or encode again.
        to->bitmap_ = from.bitmap_;
        to->encoded_ = from.encoded_;
        MemoryStream m;
        // Extensions are copied by saving them to memory and reading them back. Each copy is
        // therefore a new object owned by the new image, and its graphic control extension
        // registers with the new frame.
        for (const auto& e : from.Extensions) e->saveToStream(m);
        m.seek(0);
        to->readExtensions(m);
        // The flag is set after readExtensions, so the source's value replaces whatever loading
        // set.
        to->transparent = from.transparent;
        Images.push_back(std::move(to));
        // Progress is reported after each image, so 4 images report 25, 50, 75 and 100.
        Progress(GifProgressStage::Running, int((i + 1) * 100 / source.Images.size()), "Copying...");
    }
}

void GifDocument::saveToStream(Stream& s) {
    const GifVersion fileVersion = version();
    // The version is checked before anything is written, so a rejected save leaves the stream
    // untouched.
    if (fileVersion == GifVersion::Unknown) throw GifError(gifmsg::UnsupportedVersion);
    static const char kVersions[] = "87a89a";
    s.writeBuffer("GIF", 3);
    // The 3-character version is taken from offset 0 or 3 of the joined string.
    s.writeBuffer(kVersions + (fileVersion == GifVersion::V87a ? 0 : 3), 3);

    int resolution = 0, bits = 0;
    auto consider = [&](const GifColorTable& m) {
        const int b = m.bitsPerPixel();
        bits = std::max(bits, b);
        resolution = std::max(resolution, b - 1);
    };
    consider(Header.ColorMap);
    for (const auto& im : Images) consider(im->ColorMap);
    // Bits 4 to 6 hold the largest depth minus 1, and the low three bits hold the largest depth
    // minus 1 over all maps. A 16-colour global map alone gives depth 4, so 0x30 | 3, and with the
    // table flag 0xB3.
    std::uint8_t packed = std::uint8_t((resolution & 7) << 4 | (std::max(bits - 1, 0) & 7));
    if (Header.ColorMap.count() > 0) {
        packed |= 0x80;
        // 0x08 marks the global map as sorted.
        if (Header.ColorMap.Optimized) packed |= 0x08;
    }
    // Saving also stores the computed byte in Header.Packed.
    Header.Packed = packed;
    const std::uint8_t lsd[7] = {std::uint8_t(Header.screenWidth), std::uint8_t(Header.screenWidth >> 8),
                                 std::uint8_t(Header.screenHeight), std::uint8_t(Header.screenHeight >> 8), packed,
                                 Header.BackgroundColorIndex, Header.AspectRatio};
    s.writeBuffer(lsd, sizeof lsd);
    // The global map is written only when the table flag is set.
    if (packed & 0x80) Header.ColorMap.saveToStream(s);
    for (std::size_t i = 0; i < Images.size(); ++i) {
        // Progress is reported before each image, so 4 images report 0, 25, 50 and 75.
        Progress(GifProgressStage::Running, int(i * 100 / Images.size()), "Saving...");
        Images[i]->saveToStream(s);
    }
    s.writeByte(kTrailer);
}

void GifDocument::saveToFile(const std::filesystem::path& path) {
    // Checking here means no temporary file is created for a document without images.
    if (version() == GifVersion::Unknown) throw GifError(gifmsg::UnsupportedVersion);
    SaveFileAtomically(path, [&](const std::filesystem::path& temp) {
        FileStream f(temp, FileStream::Create);
        saveToStream(f);
        // Flushing inside the callback pushes the buffered bytes into the temporary file before
        // SaveFileAtomically goes on.
        f.flush();
    });
}

void GifDocument::loadFromFile(const std::filesystem::path& path) {
    FileStream f(path, FileStream::OpenRead);
    // Loading replaces the document's content with what the file holds.
    loadFromStream(f);
}

} // namespace kv
