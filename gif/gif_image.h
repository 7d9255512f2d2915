// The GIF document model: TGIFImage (header, logical screen, global colour map, images),
// TGIFSubImage (descriptor, local colour map, extensions, index pixels), the extension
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

class TGIFImage;
class TGIFSubImage;

// ---- Colour maps -------------------------------------------------------------------

class TGIFColorMap {
public:
    int Count() const { return int(rgb_.size() / 3); }
    // Appends a colour; a 257th raises "Color table overflow".
    void Add(std::uint8_t r, std::uint8_t g, std::uint8_t b);
    void Clear() { rgb_.clear(); Optimized = false; }
    std::uint8_t R(int i) const { return rgb_[std::size_t(i) * 3]; }
    std::uint8_t G(int i) const { return rgb_[std::size_t(i) * 3 + 1]; }
    std::uint8_t B(int i) const { return rgb_[std::size_t(i) * 3 + 2]; }
    TColor Color(int i) const { return RGB(R(i), G(i), B(i)); }
    const std::vector<std::uint8_t>& Triples() const { return rgb_; }
    // 0 for an empty map, else the smallest b >= 1 with 2^b >= Count.
    int BitsPerPixel() const;
    // Replaces the whole map with a bitmap colour table (at most 256 entries used).
    void ImportPalette(const std::vector<TColor>& table);
    // count x 3 bytes, then zero triples up to 2^BitsPerPixel entries.
    void SaveToStream(TStream& s) const;
    // Reads `count` triples; a short read raises "Premature end of data".
    void LoadFromStream(TStream& s, int count);

    bool Optimized = false; // the "sorted" flag

private:
    std::vector<std::uint8_t> rgb_;
};

class TGIFGlobalColorMap : public TGIFColorMap {};
class TGIFLocalColorMap : public TGIFColorMap {};

// ---- Extensions --------------------------------------------------------------------

constexpr std::uint8_t kExtensionIntroducer = 0x21;
constexpr std::uint8_t kImageSeparator = 0x2C;
constexpr std::uint8_t kTrailer = 0x3B;
constexpr std::uint8_t kPlainTextLabel = 0x01;
constexpr std::uint8_t kGraphicControlLabel = 0xF9;
constexpr std::uint8_t kCommentLabel = 0xFE;
constexpr std::uint8_t kApplicationLabel = 0xFF;

class TGIFExtension {
public:
    explicit TGIFExtension(TGIFSubImage& owner) : owner_(&owner) {}
    virtual ~TGIFExtension() = default;
    virtual std::uint8_t Label() const = 0;
    // Introducer, label and content.
    virtual void SaveToStream(TStream& s) const = 0;
    // Reads introducer and label again, then the content; errors as GIFException.
    void LoadFromStream(TStream& s);
    TGIFSubImage& SubImage() const { return *owner_; }

protected:
    virtual void LoadContent(TStream& s) = 0;
    TGIFSubImage* owner_;
};

class TGIFGraphicControlExtension : public TGIFExtension {
public:
    // Makes itself the image's graphic control extension when the image has none yet.
    explicit TGIFGraphicControlExtension(TGIFSubImage& owner);
    ~TGIFGraphicControlExtension() override;
    std::uint8_t Label() const override { return kGraphicControlLabel; }
    void SaveToStream(TStream& s) const override;

    std::uint8_t BlockSize = 4;
    std::uint8_t Packed = 0;            // bit 0 transparent, bit 1 user input, bits 2..4 disposal
    std::uint16_t Delay = 0;            // hundredths of a second
    std::uint8_t TransparentColorIndex = 0;
    std::uint8_t Terminator = 0;

    int Disposal() const { return (Packed >> 2) & 7; }
    void SetDisposal(int d) { Packed = std::uint8_t((Packed & ~0x1C) | ((d & 7) << 2)); }
    bool UserInput() const { return Packed & 2; }
    void SetUserInput(bool v) { Packed = std::uint8_t(v ? Packed | 2 : Packed & ~2); }
    bool Transparent() const { return Packed & 1; }
    // Also sets the image's transparent flag.
    void SetTransparent(bool v);
    // An index not below the active colour map's count (when above 0) warns
    // "Invalid color index" and stores 0.
    void SetTransparentColor(int index);

protected:
    void LoadContent(TStream& s) override;
};

class TGIFTextExtension : public TGIFExtension {
public:
    using TGIFExtension::TGIFExtension;
    std::uint8_t Label() const override { return kPlainTextLabel; }
    void SaveToStream(TStream& s) const override;
    std::array<std::uint8_t, 13> Header{}; // the plain-text header block as stored
    std::vector<std::string> Text;         // one line per sub-block read

protected:
    void LoadContent(TStream& s) override;
};

class TGIFCommentExtension : public TGIFExtension {
public:
    using TGIFExtension::TGIFExtension;
    std::uint8_t Label() const override { return kCommentLabel; }
    void SaveToStream(TStream& s) const override;
    std::vector<std::string> Text;

protected:
    void LoadContent(TStream& s) override;
};

class TGIFApplicationExtension : public TGIFExtension {
public:
    using TGIFExtension::TGIFExtension;
    std::uint8_t Label() const override { return kApplicationLabel; }
    void SaveToStream(TStream& s) const override;
    std::array<std::uint8_t, 8> Identifier{};
    std::array<std::uint8_t, 3> Authentication{};

protected:
    void LoadContent(TStream& s) override;
    // The data sub-blocks after the identifier; the base class has no reader.
    virtual void SaveData(TStream& s) const;
    virtual void LoadData(TStream& s);
};

class TGIFAppExtNSLoop : public TGIFApplicationExtension {
public:
    explicit TGIFAppExtNSLoop(TGIFSubImage& owner);
    std::uint16_t Loops = 0;      // 0 = endless
    std::uint32_t BufferSize = 0; // written only when not 0

protected:
    void SaveData(TStream& s) const override;
    void LoadData(TStream& s) override;
};

struct TGIFBlock {
    std::vector<std::uint8_t> Data; // size byte is Data.size()
};

class TGIFUnknownAppExtension : public TGIFApplicationExtension {
public:
    using TGIFApplicationExtension::TGIFApplicationExtension;
    std::vector<TGIFBlock> Blocks;

protected:
    void SaveData(TStream& s) const override;
    void LoadData(TStream& s) override;
};

// ---- Images ------------------------------------------------------------------------

struct TGIFImageDescriptor {
    std::uint8_t Separator = kImageSeparator;
    std::uint16_t Left = 0, Top = 0, Width = 0, Height = 0;
    std::uint8_t PackedFields = 0;
};

class TGIFSubImage {
public:
    explicit TGIFSubImage(TGIFImage& owner) : image_(&owner) {}
    ~TGIFSubImage() { Extensions.clear(); } // extensions still see their image while they go
    TGIFSubImage(const TGIFSubImage&) = delete;
    TGIFSubImage& operator=(const TGIFSubImage&) = delete;

    TGIFImage& Image() const { return *image_; }
    TGIFImageDescriptor Descriptor;
    std::vector<std::uint8_t> Pixels; // Width x Height, rows from the top
    TGIFLocalColorMap ColorMap;
    std::vector<std::unique_ptr<TGIFExtension>> Extensions; // written before the descriptor

    int Left() const { return Descriptor.Left; }
    int Top() const { return Descriptor.Top; }
    int Width() const { return Descriptor.Width; }
    int Height() const { return Descriptor.Height; }
    bool Interlaced() const { return Descriptor.PackedFields & 0x40; }
    // No pixels, or a width or height of 0.
    bool Empty() const { return Pixels.empty() || Width() == 0 || Height() == 0; }

    bool Transparent = false;
    TGIFGraphicControlExtension* GraphicControlExtension = nullptr; // first one created

    // Creates an extension of type T for this image and appends it to the list.
    template <class T> T& AddExtension() {
        auto e = std::make_unique<T>(*this);
        T& ref = *e;
        Extensions.push_back(std::move(e));
        return ref;
    }

    // Empties the image: no extensions, empty colour map, no pixels, size 0.
    void Clear();
    // The colour map the pixels refer to: the local one, else the document's.
    const TGIFColorMap* ActiveColorMap() const;
    // The 8-bit rendering (256-entry colour table), cached until the image changes;
    // null for an empty image without a cached one. Raises
    // "No global or local color table defined".
    const TBitmap* Bitmap();
    // 1-bit mask of transparent pixels (rows padded to 16 bits, MSB leftmost), built with
    // the bitmap and kept only when some pixel is transparent.
    const std::vector<std::uint8_t>& Mask() const { return mask_; }
    // Drops the caches (bitmap, mask, encoded data); call after changing the image.
    void Changed();

    // Encodes the image data now and keeps it for the next save. Touches only this image
    // and reads the document's settings, so images may be prepared in parallel.
    void PrepareImageData();

    void SaveToStream(TStream& s);
    void LoadFromStream(TStream& s);
    // The descriptor packed byte the writer stores.
    std::uint8_t WrittenPackedFields() const;
    // The version this image needs: 89a with a sorted map or any extension, else 87a.
    bool Needs89a() const;

private:
    friend class TGIFImage;
    void ReadExtensions(TStream& s);
    void EncodeData(TStream& s) const;
    TGIFImage* image_;
    std::optional<TBitmap> bitmap_;
    std::vector<std::uint8_t> mask_;
    std::vector<std::uint8_t> encoded_; // prepared image-data block, empty when none
};

// ---- The document ------------------------------------------------------------------

struct TGIFHeader {
    std::array<char, 3> Signature{'G', 'I', 'F'};
    std::array<char, 3> Version{'8', '9', 'a'};
    std::uint16_t ScreenWidth = 0, ScreenHeight = 0;
    std::uint8_t Packed = 0;
    std::uint8_t BackgroundColorIndex = 0;
    std::uint8_t AspectRatio = 0;
    TGIFGlobalColorMap ColorMap;
};

enum class TGIFVersion { gvUnknown, gv87a, gv89a };

class TGIFImage {
public:
    TGIFImage() = default;
    TGIFImage(const TGIFImage&) = delete;
    TGIFImage& operator=(const TGIFImage&) = delete;

    // Settings (library defaults).
    int ReductionMethod = rmNetscape;
    int ReductionBits = 8;
    int DitherMode = dmNearest;
    int Compression = 0; // 0: LZW
    int DrawOptions = 0x060F;
    int ThreadPriority = 3;
    int AnimationSpeed = 100;
    TGIFWarning OnWarning;
    TGIFProgress OnProgress;
    // Limits of one load (core/size_limits.h): the index pixels of all images together,
    // and the number of images. Reaching either ends the load with an error; the images
    // read before stay.
    std::uint64_t MaxPixelBytes = kMaxPictureBytes;
    int MaxImages = kMaxGifImages;

    TGIFHeader Header;
    std::vector<std::unique_ptr<TGIFSubImage>> Images;

    int Count() const { return int(Images.size()); }
    TGIFSubImage& operator[](int i) { return *Images[std::size_t(i)]; }
    int ScreenWidth() const { return Header.ScreenWidth; }
    int ScreenHeight() const { return Header.ScreenHeight; }

    void Clear();
    // Converts a bitmap into a new image at (0, 0) and appends it; returns its index. 1-,
    // 4- and 8-bit bitmaps are used unchanged, others reduced with the document's settings.
    int Add(const TBitmap& bitmap);
    // Appends an existing image (it must belong to this document).
    int Add(std::unique_ptr<TGIFSubImage> image);
    // Copies another document (header, settings, every image with its extensions).
    void Assign(const TGIFImage& source);

    TGIFVersion Version() const;
    // The largest bits per pixel over the global and every local colour map.
    int BitsPerPixel() const;

    // Raises "Unsupported GIF version" for a document without images (nothing written).
    void SaveToStream(TStream& s);
    // Writes through a temporary file; a failed save leaves an existing file unchanged.
    void SaveToFile(const std::filesystem::path& path);
    // Replaces the content; errors restore the stream position and propagate.
    void LoadFromStream(TStream& s);
    void LoadFromFile(const std::filesystem::path& path);

    void Warning(const void* sender, const std::string& message) const;
    void Progress(TGIFProgressStage stage, int percent, const std::string& message) const;

private:
    friend class TGIFSubImage;
    void GrowScreenFor(const TGIFSubImage& image);
    std::uint64_t pixelBudget_ = 0; // what is left of MaxPixelBytes during a load
};

} // namespace kv
