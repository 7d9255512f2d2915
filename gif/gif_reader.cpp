// The GIF reader: signature search, logical screen, the image list, extensions with the
// label and application-identifier tables, image descriptors and image data.
#include "gif/gif_document.h"

#include "gif/gif_block_scan.h"
#include "gif/gif_io.h"
#include "lzw/gif_lzw.h"
#include "lzw/lzw_decoder.h"

#include <cctype>
#include <cstring>
#include <functional>

namespace kv {

using namespace gifio;

namespace {

enum class ExtKind { Text, GraphicControl, Comment, Application, NSLoop, UnknownApp };

// Label table, searched from the last entry to the first.
struct LabelEntry {
    std::uint8_t label;
    ExtKind kind;
};
constexpr LabelEntry kLabels[] = {{kPlainTextLabel, ExtKind::Text},
                                   {kGraphicControlLabel, ExtKind::GraphicControl},
                                   {kCommentLabel, ExtKind::Comment},
                                   {kApplicationLabel, ExtKind::Application}};

// Application identifiers (8 + 3 bytes) and their readers.
struct AppEntry {
    const char* id;
    ExtKind kind;
};
constexpr AppEntry kApps[] = {{"NETSCAPE2.0", ExtKind::NSLoop}, {"ANIMEXTS1.0", ExtKind::NSLoop}};

std::unique_ptr<GifExtension> create(ExtKind kind, GifFrame& owner) {
    switch (kind) {
    case ExtKind::Text: return std::make_unique<GifTextExtension>(owner);
    case ExtKind::GraphicControl: return std::make_unique<GifGraphicControlExtension>(owner);
    case ExtKind::Comment: return std::make_unique<GifCommentExtension>(owner);
    case ExtKind::Application: return std::make_unique<GifApplicationExtension>(owner);
    case ExtKind::NSLoop: return std::make_unique<GifLoopExtension>(owner);
    case ExtKind::UnknownApp: return std::make_unique<GifUnknownAppExtension>(owner);
    }
    return nullptr;
}

// Which application class reads the block that follows the label.
ExtKind RefineApplication(Stream& s) {
    std::uint8_t size = 0;
    if (s.read(&size, 1) != 1) return ExtKind::Application;
    if (size == 10) {
        std::uint8_t id[10];
        return s.read(id, 10) == 10 ? ExtKind::UnknownApp : ExtKind::Application;
    }
    if (size != 11) return ExtKind::Application;
    std::uint8_t id[11];
    if (s.read(id, 11) != 11) return ExtKind::Application;
    for (int i = int(std::size(kApps)) - 1; i >= 0; --i)
        if (std::memcmp(id, kApps[i].id, 11) == 0) return kApps[i].kind;
    return ExtKind::UnknownApp;
}

// One image of `pixels` over the `left` bytes that follow its descriptor: refused when it
// is beyond the per-picture limit or more than those bytes could ever fill.
void CheckImageSize(std::uint64_t pixels, std::uint64_t left) {
    if (pixels > kMaxPictureBytes) throw GifError(gifmsg::InvalidDimensions);
    if (pixels > kSmallPictureBytes && double(pixels) > double(left) * kMaxLzwPixelsPerByte)
        throw GifError(gifmsg::ImageExceedsData);
}

// What the images after the header declare, found by the pre-scan without decoding
// anything: a file over the load's limits is refused before any work. Whatever the walk
// does not understand ends it; the real reading reports it.
struct Declared {
    int images = 0;
    std::uint64_t pixels = 0;
};
Declared ScanDeclared(Stream& s, int screenWidth, int screenHeight) {
    Declared d;
    GifBlockVisitor visit;
    visit.image = [&](const GifImageBlock& image) {
        std::uint64_t w = std::uint64_t(image.width), h = std::uint64_t(image.height);
        if (w == 0 || h == 0) w = std::uint64_t(screenWidth), h = std::uint64_t(screenHeight);
        CheckImageSize(w * h, image.bytesLeft);
        ++d.images;
        d.pixels += w * h;
        return true;
    };
    ScanGifBlocks(s, visit);
    return d;
}

// Steps over a run of sub-blocks up to and including its terminator.
void SkipSubBlocks(Stream& s) {
    for (;;) {
        std::uint8_t n = 0;
        ReadExact(s, &n, 1);
        if (n == 0) return;
        if (s.remaining() < n) throw GifError(gifmsg::PrematureEnd);
        Skip(s, n);
    }
}

} // namespace

void GifFrame::readExtensions(Stream& s) {
    for (;;) {
        const std::uint64_t start = s.position();
        std::uint8_t b = 0;
        if (s.read(&b, 1) != 1) return;
        if (b == kImageSeparator || b == kTrailer) {
            Back(s);
            return;
        }
        if (b != kExtensionIntroducer) {
            image_->warning(this, gifmsg::InvalidIntroducer);
            Back(s);
            return;
        }
        std::uint8_t label = 0;
        if (s.read(&label, 1) != 1) {
            Back(s);
            return;
        }
        const LabelEntry* entry = nullptr;
        for (int i = int(std::size(kLabels)) - 1; i >= 0; --i)
            if (kLabels[i].label == label) {
                entry = &kLabels[i];
                break;
            }
        if (!entry) {
            if (!image_->skipUnknownExtensions) throw GifError(gifmsg::UnknownExtension);
            SkipSubBlocks(s);
            continue;
        }
        ExtKind kind = entry->kind;
        if (kind == ExtKind::Application) kind = RefineApplication(s);
        s.seek(start);
        auto ext = create(kind, *this);
        ext->loadFromStream(s);
        extensions.push_back(std::move(ext));
    }
}

void GifFrame::loadFromStream(Stream& s) {
    clear();
    readExtensions(s);
    std::uint8_t next = 0;
    if (s.read(&next, 1) != 1) return;
    Back(s);
    if (next == kTrailer || next == 0) return;

    std::uint8_t d[10];
    ReadExact(s, d, sizeof d);
    descriptor.separator = d[0];
    descriptor.left = std::uint16_t(d[1] | (d[2] << 8));
    descriptor.top = std::uint16_t(d[3] | (d[4] << 8));
    descriptor.width = std::uint16_t(d[5] | (d[6] << 8));
    descriptor.height = std::uint16_t(d[7] | (d[8] << 8));
    descriptor.packedFields = d[9];
    if (descriptor.width == 0 || descriptor.height == 0) {
        descriptor.width = image_->header.screenWidth;
        descriptor.height = image_->header.screenHeight;
        image_->warning(this, gifmsg::ExceedsScreen);
    }
    if (descriptor.packedFields & 0x80) colorMap.loadFromStream(s, 2 << (descriptor.packedFields & 7));
    // A header may promise far more pixels than the bytes left could ever produce; such an
    // image is refused before its memory is taken, as is one that breaks the load's budget.
    const std::uint64_t pixelCount = std::uint64_t(width()) * std::uint64_t(height());
    CheckImageSize(pixelCount, s.remaining());
    if (pixelCount > image_->pixelBudget_) throw GifError(gifmsg::ImagesTooLarge);
    image_->pixelBudget_ -= pixelCount;
    const std::uint8_t fill =
        transparent && graphicControlExtension ? graphicControlExtension->transparentColorIndex : 0;
    if (image_->lzwCoder == GifLzwCoder::Still) { // writes into a buffer of the whole image
        pixels.assign(std::size_t(pixelCount), fill);
        GifLzwDecompress(s, height(), width(), interlaced(), pixels.data());
        return;
    }
    pixels.clear();
    pixels.reserve(std::size_t(pixelCount)); // within the budget now: the decoder's growth never copies
    DecodeGIFImageData(s, pixels, width(), height(), interlaced(), fill, image_->onWarning, this);
}

void GifDocument::loadFromStream(Stream& s) {
    clear();
    pixelBudget_ = maxPixelBytes;
    const std::uint64_t start = s.position();
    try {
        auto isGif = [](const std::uint8_t* h) {
            return std::toupper(h[0]) == 'G' && std::toupper(h[1]) == 'I' && std::toupper(h[2]) == 'F';
        };
        std::uint8_t h[6] = {};
        if (s.read(h, 6) != 6 || !isGif(h)) {
            s.seek(start);
            Skip(s, 4);
            std::memset(h, 0, sizeof h);
            if (s.read(h, 6) != 6 || !isGif(h)) throw GifError(gifmsg::InvalidSignature);
        }
        std::memcpy(header.signature.data(), h, 3);
        std::memcpy(header.version.data(), h + 3, 3);
        std::uint8_t lsd[7];
        ReadExact(s, lsd, sizeof lsd);
        header.screenWidth = std::uint16_t(lsd[0] | (lsd[1] << 8));
        header.screenHeight = std::uint16_t(lsd[2] | (lsd[3] << 8));
        header.packed = lsd[4];
        header.backgroundColorIndex = lsd[5];
        header.aspectRatio = lsd[6];
        if (header.packed & 0x80) {
            header.colorMap.loadFromStream(s, 2 << (header.packed & 7));
            header.colorMap.optimized = header.packed & 0x08;
        } else {
            header.colorMap.clear();
        }

        // What lies after the first image does not concern a first-image load.
        if (!firstImageOnly) {
            const Declared declared = ScanDeclared(s, header.screenWidth, header.screenHeight);
            if (declared.images > maxImages)
                throw GifError(std::string(gifmsg::TooManyImages) + " (more than " + std::to_string(maxImages) + ")");
            if (declared.pixels > maxPixelBytes) throw GifError(gifmsg::ImagesTooLarge);
        }

        // Reads bytes up to the first that is not 0; false at the end of the stream.
        auto nextNonZero = [&](std::uint8_t& b) {
            do {
                if (s.read(&b, 1) != 1) return false;
            } while (b == 0);
            return true;
        };
        std::uint8_t b = 0;
        bool more = nextNonZero(b);
        while (more && b != kTrailer) {
            Back(s);
            if (b != kExtensionIntroducer && b != kImageSeparator) {
                warning(this, gifmsg::UnknownBlock);
                break;
            }
            if (count() >= maxImages)
                throw GifError(std::string(gifmsg::TooManyImages) + " (more than " + std::to_string(maxImages) + ")");
            auto image = std::make_unique<GifFrame>(*this);
            GifFrame& ref = *image;
            images.push_back(std::move(image));
            try {
                ref.loadFromStream(s);
            } catch (...) {
                images.pop_back(); // only whole images stay in the document
                throw;
            }
            if (onImageLoaded) onImageLoaded(count() - 1);
            if (firstImageOnly && !ref.empty()) return;
            more = nextNonZero(b);
        }
        if (more && b == kTrailer) Back(s);
        std::uint8_t trailer = 0;
        if (s.read(&trailer, 1) == 1 && trailer != kTrailer) warning(this, gifmsg::InvalidTrailer);
    } catch (...) {
        s.seek(start);
        throw;
    }
}

} // namespace kv
