// GifDocument: a whole GIF file (header, logical screen, global colour map and frames) with
// the settings that turn pictures into frames, and its loading and saving.
#pragma once
#include "core/limits.h"
#include "core/raster.h"
#include "core/stream.h"
#include "gif/gif_exception.h"
#include "gif/gif_frame.h"
#include "palette/color_reduction.h"

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kv {

struct GifHeader {
    std::array<char, 3> signature{'G', 'I', 'F'};
    std::array<char, 3> version{'8', '9', 'a'};
    std::uint16_t screenWidth = 0, screenHeight = 0;
    std::uint8_t packed = 0;
    std::uint8_t backgroundColorIndex = 0;
    std::uint8_t aspectRatio = 0;
    GifGlobalColorTable colorMap;
};

enum class GifVersion { Unknown, V87a, V89a };

// The GIF LZW coder (lzw/) a document's image data goes through.
enum class GifLzwCoder {
    Document, // LzwEncoder and DecodeGIFImageData: index checks, deferred clear codes, warnings
    Still,    // GifLzwCompress and GifLzwDecompress, the still-picture format's coder, whose
              // decoder gives up quietly on damaged data
};

class GifDocument {
public:
    GifDocument() = default;
    GifDocument(const GifDocument&) = delete;
    GifDocument& operator=(const GifDocument&) = delete;

    // Settings (library defaults).
    ReductionMethod reduction = ReductionMethod::Octree;
    GifWarning onWarning;
    // Runs on the loading thread once each image of a load is read whole, with its index, so
    // that the caller can start on it while the next ones are decoded. The load goes on
    // (and may still fail) afterwards; it never touches an image it reported again.
    std::function<void(int index)> onImageLoaded;
    // Limits of one load (core/limits.h): the index pixels of all images together,
    // and the number of images. Reaching either ends the load with an error; the images
    // read before stay.
    std::uint64_t maxPixelBytes = kMaxPictureBytes;
    int maxImages = kMaxGifImages;
    // The still-picture format's way through the same parser and writer: a load ends after
    // the first image that has pixels (the later blocks are neither scanned nor read); the
    // image data goes through the still coder; a save writes the header's signature and
    // version as they stand instead of the version the images need.
    bool firstImageOnly = false;
    GifLzwCoder lzwCoder = GifLzwCoder::Document;
    bool keepVersion = false;
    // Extensions of a label the reader does not know are stepped over, sub-blocks and all,
    // instead of ending the load: a still picture shows like it does in other viewers.
    bool skipUnknownExtensions = false;

    GifHeader header;
    std::vector<std::unique_ptr<GifFrame>> images;

    int count() const { return int(images.size()); }
    GifFrame& operator[](int i) { return *images[std::size_t(i)]; }
    int screenWidth() const { return header.screenWidth; }
    int screenHeight() const { return header.screenHeight; }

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
    // Replaces the content; errors restore the stream position and propagate. The whole
    // file is read unless firstImageOnly is set.
    void loadFromStream(Stream& s);
    void loadFromFile(const std::filesystem::path& path);

    void warning(const void* sender, const std::string& message) const;

    // Widens the logical screen to hold `image` at its place; a screen that had a size
    // already warns that it was too small. Done by add(bitmap); an image built apart
    // (add(image)) needs it before it is added.
    void growScreenFor(const GifFrame& image);

private:
    friend class GifFrame;
    std::uint64_t pixelBudget_ = 0; // what is left of maxPixelBytes during a load
};

} // namespace kv
