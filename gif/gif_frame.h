// GifFrame: one image of a GIF document: its descriptor, local colour map, extensions and
// index pixels, with the caches of its rendering and of its encoded data.
#pragma once
#include "core/raster.h"
#include "core/stream.h"
#include "gif/gif_color_table.h"
#include "gif/gif_extensions.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kv {

class GifDocument;

struct GifImageDescriptor {
    std::uint8_t separator = kImageSeparator;
    std::uint16_t left = 0, top = 0, width = 0, height = 0;
    std::uint8_t packedFields = 0;
};

class GifFrame {
public:
    explicit GifFrame(GifDocument& owner) : image_(&owner) {}
    ~GifFrame() { extensions.clear(); } // extensions still see their image while they go
    GifFrame(const GifFrame&) = delete;
    GifFrame& operator=(const GifFrame&) = delete;

    GifDocument& image() const { return *image_; }
    GifImageDescriptor descriptor;
    std::vector<std::uint8_t> pixels; // Width x Height, rows from the top
    GifLocalColorTable colorMap;
    // The LZW minimum code size an image without a local map is written with; 0 takes the
    // document's largest map depth.
    int codeSize = 0;
    std::vector<std::unique_ptr<GifExtension>> extensions; // written before the descriptor

    int left() const { return descriptor.left; }
    int top() const { return descriptor.top; }
    int width() const { return descriptor.width; }
    int height() const { return descriptor.height; }
    bool interlaced() const { return descriptor.packedFields & 0x40; }
    // No pixels, or a width or height of 0.
    bool empty() const { return pixels.empty() || width() == 0 || height() == 0; }

    bool transparent = false;
    GifGraphicControlExtension* graphicControlExtension = nullptr; // first one created

    // Creates an extension of type T for this image and appends it to the list.
    template <class T> T& addExtension() {
        auto e = std::make_unique<T>(*this);
        T& ref = *e;
        extensions.push_back(std::move(e));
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

} // namespace kv
