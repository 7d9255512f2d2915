// The GIF document model: GifDocument (header, logical screen, global colour map, images),
// GifFrame (descriptor, local colour map, extensions, index pixels), the extension
// classes, and the writer and reader of the GIF stream format.
#pragma once
#include "core/raster.h"
#include "core/limits.h"
#include "core/stream.h"
#include "palette/color_reduction.h"
#include "gif/gif_exception.h"

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kv {

class GifDocument;
class GifFrame;

// ---- Colour maps -------------------------------------------------------------------

class GifColorTable {
public:
    int count() const { return int(rgb_.size() / 3); }
    // Appends a colour; a 257th raises "Color table overflow".
    void add(std::uint8_t r, std::uint8_t g, std::uint8_t b);
    void clear() { rgb_.clear(); Optimized = false; }
    std::uint8_t R(int i) const { return rgb_[std::size_t(i) * 3]; }
    std::uint8_t G(int i) const { return rgb_[std::size_t(i) * 3 + 1]; }
    std::uint8_t B(int i) const { return rgb_[std::size_t(i) * 3 + 2]; }
    Rgb color(int i) const { return MakeRgb(R(i), G(i), B(i)); }
    const std::vector<std::uint8_t>& triples() const { return rgb_; }
    // 0 for an empty map, else the smallest b >= 1 with 2^b >= Count.
    int bitsPerPixel() const;
    // Replaces the whole map with a bitmap colour table (at most 256 entries used).
    void importPalette(const std::vector<Rgb>& table);
    // count x 3 bytes, then zero triples up to 2^BitsPerPixel entries.
    void saveToStream(Stream& s) const;
    // Reads `count` triples; a short read raises "Premature end of data".
    void loadFromStream(Stream& s, int count);

    bool Optimized = false; // the "sorted" flag

private:
    std::vector<std::uint8_t> rgb_;
};

class GifGlobalColorTable : public GifColorTable {};
class GifLocalColorTable : public GifColorTable {};

// ---- Extensions --------------------------------------------------------------------

constexpr std::uint8_t kExtensionIntroducer = 0x21;
constexpr std::uint8_t kImageSeparator = 0x2C;
constexpr std::uint8_t kTrailer = 0x3B;
constexpr std::uint8_t kPlainTextLabel = 0x01;
constexpr std::uint8_t kGraphicControlLabel = 0xF9;
constexpr std::uint8_t kCommentLabel = 0xFE;
constexpr std::uint8_t kApplicationLabel = 0xFF;

class GifExtension {
public:
    explicit GifExtension(GifFrame& owner) : owner_(&owner) {}
    virtual ~GifExtension() = default;
    virtual std::uint8_t label() const = 0;
    // Introducer, label and content.
    virtual void saveToStream(Stream& s) const = 0;
    // Reads introducer and label again, then the content; errors as GifError.
    void loadFromStream(Stream& s);
    GifFrame& subImage() const { return *owner_; }

protected:
    virtual void loadContent(Stream& s) = 0;
    GifFrame* owner_;
};

class GifGraphicControlExtension : public GifExtension {
public:
    // Makes itself the image's graphic control extension when the image has none yet.
    explicit GifGraphicControlExtension(GifFrame& owner);
    ~GifGraphicControlExtension() override;
    std::uint8_t label() const override { return kGraphicControlLabel; }
    void saveToStream(Stream& s) const override;

    std::uint8_t BlockSize = 4;
    std::uint8_t Packed = 0;            // bit 0 transparent, bit 1 user input, bits 2..4 disposal
    std::uint16_t Delay = 0;            // hundredths of a second
    std::uint8_t TransparentColorIndex = 0;
    std::uint8_t Terminator = 0;

    int disposal() const { return (Packed >> 2) & 7; }
    void setDisposal(int d) { Packed = std::uint8_t((Packed & ~0x1C) | ((d & 7) << 2)); }
    bool userInput() const { return Packed & 2; }
    void setUserInput(bool v) { Packed = std::uint8_t(v ? Packed | 2 : Packed & ~2); }
    bool transparent() const { return Packed & 1; }
    // Also sets the image's transparent flag.
    void setTransparent(bool v);
    // An index not below the active colour map's count (when above 0) warns
    // "Invalid color index" and stores 0.
    void setTransparentColor(int index);

protected:
    void loadContent(Stream& s) override;
};

class GifTextExtension : public GifExtension {
public:
    using GifExtension::GifExtension;
    std::uint8_t label() const override { return kPlainTextLabel; }
    void saveToStream(Stream& s) const override;
    std::array<std::uint8_t, 13> Header{}; // the plain-text header block as stored
    std::vector<std::string> text;         // one line per sub-block read

protected:
    void loadContent(Stream& s) override;
};

class GifCommentExtension : public GifExtension {
public:
    using GifExtension::GifExtension;
    std::uint8_t label() const override { return kCommentLabel; }
    void saveToStream(Stream& s) const override;
    std::vector<std::string> text;

protected:
    void loadContent(Stream& s) override;
};

class GifApplicationExtension : public GifExtension {
public:
    using GifExtension::GifExtension;
    std::uint8_t label() const override { return kApplicationLabel; }
    void saveToStream(Stream& s) const override;
    std::array<std::uint8_t, 8> Identifier{};
    std::array<std::uint8_t, 3> Authentication{};

protected:
    void loadContent(Stream& s) override;
    // The data sub-blocks after the identifier; the base class has no reader.
    virtual void saveData(Stream& s) const;
    virtual void loadData(Stream& s);
};

class GifLoopExtension : public GifApplicationExtension {
public:
    explicit GifLoopExtension(GifFrame& owner);
    std::uint16_t Loops = 0;      // 0 = endless
    std::uint32_t BufferSize = 0; // written only when not 0

protected:
    void saveData(Stream& s) const override;
    void loadData(Stream& s) override;
};

struct GifBlock {
    std::vector<std::uint8_t> data; // size byte is Data.size()
};

class GifUnknownAppExtension : public GifApplicationExtension {
public:
    using GifApplicationExtension::GifApplicationExtension;
    std::vector<GifBlock> Blocks;

protected:
    void saveData(Stream& s) const override;
    void loadData(Stream& s) override;
};

// ---- Images ------------------------------------------------------------------------

struct GifImageDescriptor {
    std::uint8_t Separator = kImageSeparator;
    std::uint16_t left = 0, top = 0, width = 0, height = 0;
    std::uint8_t PackedFields = 0;
};

class GifFrame {
public:
    explicit GifFrame(GifDocument& owner) : image_(&owner) {}
    ~GifFrame() { Extensions.clear(); } // extensions still see their image while they go
    GifFrame(const GifFrame&) = delete;
    GifFrame& operator=(const GifFrame&) = delete;

    GifDocument& image() const { return *image_; }
    GifImageDescriptor Descriptor;
    std::vector<std::uint8_t> Pixels; // Width x Height, rows from the top
    GifLocalColorTable ColorMap;
    std::vector<std::unique_ptr<GifExtension>> Extensions; // written before the descriptor

    int left() const { return Descriptor.left; }
    int top() const { return Descriptor.top; }
    int width() const { return Descriptor.width; }
    int height() const { return Descriptor.height; }
    bool interlaced() const { return Descriptor.PackedFields & 0x40; }
    // No pixels, or a width or height of 0.
    bool empty() const { return Pixels.empty() || width() == 0 || height() == 0; }

    bool transparent = false;
    GifGraphicControlExtension* GraphicControlExtension = nullptr; // first one created

    // Creates an extension of type T for this image and appends it to the list.
    template <class T> T& addExtension() {
        auto e = std::make_unique<T>(*this);
        T& ref = *e;
        Extensions.push_back(std::move(e));
        return ref;
    }

    // Empties the image: no extensions, empty colour map, no pixels, size 0.
    void clear();
    // The colour map the pixels refer to: the local one, else the document's.
    const GifColorTable* activeColorMap() const;
    // The 8-bit rendering (256-entry colour table), cached until the image changes;
    // null for an empty image without a cached one. Raises
    // "No global or local color table defined".
    const Raster* bitmap();
    // 1-bit mask of transparent pixels (rows padded to 16 bits, MSB leftmost), built with
    // the bitmap and kept only when some pixel is transparent.
    const std::vector<std::uint8_t>& mask() const { return mask_; }
    // Drops the caches (bitmap, mask, encoded data); call after changing the image.
    void changed();

    // Encodes the image data now and keeps it for the next save. Touches only this image
    // and reads the document's settings, so images may be prepared in parallel.
    void prepareImageData();

    void saveToStream(Stream& s);
    void loadFromStream(Stream& s);
    // The descriptor packed byte the writer stores.
    std::uint8_t writtenPackedFields() const;
    // The version this image needs: 89a with a sorted map or any extension, else 87a.
    bool needs89a() const;

private:
    friend class GifDocument;
    void readExtensions(Stream& s);
    void encodeData(Stream& s) const;
    GifDocument* image_;
    std::optional<Raster> bitmap_;
    std::vector<std::uint8_t> mask_;
    std::vector<std::uint8_t> encoded_; // prepared image-data block, empty when none
};

// ---- The document ------------------------------------------------------------------

struct GifHeader {
    std::array<char, 3> Signature{'G', 'I', 'F'};
    std::array<char, 3> version{'8', '9', 'a'};
    std::uint16_t screenWidth = 0, screenHeight = 0;
    std::uint8_t Packed = 0;
    std::uint8_t BackgroundColorIndex = 0;
    std::uint8_t AspectRatio = 0;
    GifGlobalColorTable ColorMap;
};

enum class GifVersion { Unknown, V87a, V89a };

class GifDocument {
public:
    GifDocument() = default;
    GifDocument(const GifDocument&) = delete;
    GifDocument& operator=(const GifDocument&) = delete;

    // Settings (library defaults).
    ReductionMethod Reduction = ReductionMethod::Netscape;
    int ReductionBits = 8;
    DitherMode Dither = DitherMode::Nearest;
    int Compression = 0; // 0: LZW
    int DrawOptions = 0x060F;
    int ThreadPriority = 3;
    int AnimationSpeed = 100;
    GifWarning OnWarning;
    GifProgress OnProgress;
    // Limits of one load (core/size_limits.h): the index pixels of all images together,
    // and the number of images. Reaching either ends the load with an error; the images
    // read before stay.
    std::uint64_t MaxPixelBytes = kMaxPictureBytes;
    int MaxImages = kMaxGifImages;

    GifHeader Header;
    std::vector<std::unique_ptr<GifFrame>> Images;

    int count() const { return int(Images.size()); }
    GifFrame& operator[](int i) { return *Images[std::size_t(i)]; }
    int screenWidth() const { return Header.screenWidth; }
    int screenHeight() const { return Header.screenHeight; }

    void clear();
    // Converts a bitmap into a new image at (0, 0) and appends it; returns its index. 1-,
    // 4- and 8-bit bitmaps are used unchanged, others reduced with the document's settings.
    int add(const Raster& bitmap);
    // Appends an existing image (it must belong to this document).
    int add(std::unique_ptr<GifFrame> image);
    // Copies another document (header, settings, every image with its extensions).
    void assign(const GifDocument& source);

    GifVersion version() const;
    // The largest bits per pixel over the global and every local colour map.
    int bitsPerPixel() const;

    // Raises "Unsupported GIF version" for a document without images (nothing written).
    void saveToStream(Stream& s);
    // Writes through a temporary file; a failed save leaves an existing file unchanged.
    void saveToFile(const std::filesystem::path& path);
    // Replaces the content; errors restore the stream position and propagate.
    void loadFromStream(Stream& s);
    void loadFromFile(const std::filesystem::path& path);

    void warning(const void* sender, const std::string& message) const;
    void Progress(GifProgressStage stage, int percent, const std::string& message) const;

    // Widens the logical screen to hold `image` at its place; a screen that had a size
    // already warns that it was too small. Done by add(bitmap); an image built apart
    // (add(image)) needs it before it is added.
    void growScreenFor(const GifFrame& image);

private:
    friend class GifFrame;
    std::uint64_t pixelBudget_ = 0; // what is left of MaxPixelBytes during a load
};

} // namespace kv
