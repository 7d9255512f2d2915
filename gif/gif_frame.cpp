// GifFrame: emptying a frame, dropping its caches, and the colour map its pixels refer to.
#include "gif/gif_frame.h"

#include "gif/gif_document.h"

namespace kv {

void GifFrame::clear() {
    extensions.clear();
    graphicControlExtension = nullptr;
    colorMap.clear();
    codeSize = 0;
    pixels.clear();
    descriptor = GifImageDescriptor{};
    transparent = false;
    changed();
}

void GifFrame::changed() {
    bitmap_.reset();
    mask_.clear();
    std::vector<std::uint8_t>().swap(encoded_); // the memory too: a streamed save drops each image's data once written
}

const GifColorTable* GifFrame::activeColorMap() const {
    if (colorMap.count() > 0) return &colorMap;
    const GifDocument& doc = *image_;
    if (doc.header.colorMap.count() > 0) return &doc.header.colorMap;
    if (!doc.images.empty() && doc.images.front()->colorMap.count() > 0) return &doc.images.front()->colorMap;
    return nullptr;
}

bool GifFrame::needs89a() const { return colorMap.optimized || !extensions.empty(); }

} // namespace kv
