// GifDocument: settings, messages, the version and depth it needs, screen growth, copying
// and loading from a file.
#include "gif/gif_document.h"

#include <algorithm>

namespace kv {

// Warnings reach only onWarning; with no handler set they are dropped and the work goes on.
void GifDocument::warning(const void* sender, const std::string& message) const {
    if (onWarning) onWarning(sender, GifSeverity::Warning, message);
}

// Only the images and the header are reset; reduction, handlers, limits and the other settings
// keep their values.
void GifDocument::clear() {
    images.clear();
    header = GifHeader{};
}

// For example a global map of 5 colours (3 bits) and a local map of 200 (8 bits) give 8; with no
// colours anywhere the result is 0.
int GifDocument::bitsPerPixel() const {
    int bits = header.colorMap.bitsPerPixel();
    for (const auto& im : images) bits = std::max(bits, im->colorMap.bitsPerPixel());
    return bits;
}

// One image needing 89a features makes the whole file 89a; a document without images has no
// version, which saveToStream refuses.
GifVersion GifDocument::version() const {
    if (images.empty()) return GifVersion::Unknown;
    for (const auto& im : images)
        if (im->needs89a()) return GifVersion::V89a;
    return GifVersion::V87a;
}

void GifDocument::growScreenFor(const GifFrame& image) {
    const int right = image.left() + image.width();
    const int bottom = image.top() + image.height();
    // A screen still at 0 is sized to the image without warnings; a screen that already had a size
    // warns twice, once for this axis and once for the screen.
    if (right > header.screenWidth) {
        if (header.screenWidth > 0) {
            warning(this, gifmsg::WidthTooSmall);
            warning(this, gifmsg::ExceedsScreen);
        }
        // Clamped to 16 bits: an image at left 65000 with width 1000 reaches 66000, stored as
        // 65535.
        header.screenWidth = std::uint16_t(std::min(right, 0xFFFF));
    }
    if (bottom > header.screenHeight) {
        if (header.screenHeight > 0) {
            warning(this, gifmsg::HeightTooSmall);
            warning(this, gifmsg::ExceedsScreen);
        }
        header.screenHeight = std::uint16_t(std::min(bottom, 0xFFFF));
    }
}

int GifDocument::add(std::unique_ptr<GifFrame> image) {
    // The image must have been built for this document (its image() is this), so its extensions'
    // warnings go to this document; a null image is refused the same way.
    if (!image || &image->image() != this) throw GifError(gifmsg::ObjectNotSupported);
    images.push_back(std::move(image));
    return count() - 1;
}

// Returning early on self-assignment matters, since clear() would otherwise wipe the source before
// it is read.
void GifDocument::assign(const GifDocument& source) {
    if (&source == this) return;
    clear();
    header.signature = source.header.signature;
    header.version = source.header.version;
    header.screenWidth = source.header.screenWidth;
    header.screenHeight = source.header.screenHeight;
    header.packed = source.header.packed;
    header.backgroundColorIndex = source.header.backgroundColorIndex;
    header.aspectRatio = source.header.aspectRatio;
    header.colorMap = source.header.colorMap;
    reduction = source.reduction;
    for (std::size_t i = 0; i < source.images.size(); ++i) {
        const GifFrame& from = *source.images[i];
        auto to = std::make_unique<GifFrame>(*this);
        to->descriptor = from.descriptor;
        to->pixels = from.pixels;
        to->colorMap = from.colorMap;
        to->codeSize = from.codeSize;
        to->bitmap_ = from.bitmap_;
        to->encoded_ = from.encoded_;
        // Extensions are copied by writing them to memory and reading them back through the new
        // frame, so each copy is made for that frame.
        MemoryStream m;
        for (const auto& e : from.extensions) e->saveToStream(m);
        m.seek(0);
        to->readExtensions(m);
        // Set after the extensions are read back, because loading a graphic control extension
        // turns transparent on whenever its flag bit is set.
        to->transparent = from.transparent;
        images.push_back(std::move(to));
    }
}

void GifDocument::loadFromFile(const std::filesystem::path& path) {
    FileStream f(path, FileStream::OpenRead);
    loadFromStream(f);
}

} // namespace kv
