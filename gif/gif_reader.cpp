// The GIF reader: signature search, logical screen, the image list, extensions with the
// label and application-identifier tables, image descriptors and image data.
#include "gif/gif_image.h"

#include "gif/gif_io.h"
#include "gif/lzw_decoder.h"

#include <cctype>
#include <cstring>
#include <functional>

namespace kv {

using namespace gifio;

namespace {

enum class TExtKind { Text, GraphicControl, Comment, Application, NSLoop, UnknownApp };

// Label table, searched from the last entry to the first.
struct TLabelEntry {
    std::uint8_t label;
    TExtKind kind;
};
constexpr TLabelEntry kLabels[] = {{kPlainTextLabel, TExtKind::Text},
                                   {kGraphicControlLabel, TExtKind::GraphicControl},
                                   {kCommentLabel, TExtKind::Comment},
                                   {kApplicationLabel, TExtKind::Application}};

// Application identifiers (8 + 3 bytes) and their readers.
struct TAppEntry {
    const char* id;
    TExtKind kind;
};
constexpr TAppEntry kApps[] = {{"NETSCAPE2.0", TExtKind::NSLoop}, {"ANIMEXTS1.0", TExtKind::NSLoop}};

std::unique_ptr<TGIFExtension> Create(TExtKind kind, TGIFSubImage& owner) {
    switch (kind) {
    case TExtKind::Text: return std::make_unique<TGIFTextExtension>(owner);
    case TExtKind::GraphicControl: return std::make_unique<TGIFGraphicControlExtension>(owner);
    case TExtKind::Comment: return std::make_unique<TGIFCommentExtension>(owner);
    case TExtKind::Application: return std::make_unique<TGIFApplicationExtension>(owner);
    case TExtKind::NSLoop: return std::make_unique<TGIFAppExtNSLoop>(owner);
    case TExtKind::UnknownApp: return std::make_unique<TGIFUnknownAppExtension>(owner);
    }
    return nullptr;
}

// Which application class reads the block that follows the label.
TExtKind RefineApplication(TStream& s) {
    std::uint8_t size = 0;
    if (s.Read(&size, 1) != 1) return TExtKind::Application;
    if (size == 10) {
        std::uint8_t id[10];
        return s.Read(id, 10) == 10 ? TExtKind::UnknownApp : TExtKind::Application;
    }
    if (size != 11) return TExtKind::Application;
    std::uint8_t id[11];
    if (s.Read(id, 11) != 11) return TExtKind::Application;
    for (int i = int(std::size(kApps)) - 1; i >= 0; --i)
        if (std::memcmp(id, kApps[i].id, 11) == 0) return kApps[i].kind;
    return TExtKind::UnknownApp;
}

// One image of `pixels` over the `left` bytes that follow its descriptor: refused when it
// is beyond the per-picture limit or more than those bytes could ever fill.
void CheckImageSize(std::uint64_t pixels, std::uint64_t left) {
    if (pixels > kMaxPictureBytes) throw GIFException(gifmsg::InvalidDimensions);
    if (pixels > kSmallPictureBytes && double(pixels) > double(left) * kMaxLzwPixelsPerByte)
        throw GIFException(gifmsg::ImageExceedsData);
}

// What the images after the header declare, found by walking the block structure
// without decoding anything: a file over the load's limits is refused before any work.
// Whatever the walk does not understand ends it; the real reading reports it.
struct TDeclared {
    int images = 0;
    std::uint64_t pixels = 0;
};
TDeclared ScanDeclared(TStream& s, int screenWidth, int screenHeight) {
    TDeclared d;
    const std::uint64_t start = s.Position();
    auto skipSubBlocks = [&] {
        for (;;) {
            std::uint8_t n = 0;
            if (s.Read(&n, 1) != 1) return false;
            if (n == 0) return true;
            if (s.Remaining() < n) return false;
            Skip(s, n);
        }
    };
    for (;;) {
        std::uint8_t b = 0;
        if (s.Read(&b, 1) != 1 || b == kTrailer) break;
        if (b == 0) continue;
        if (b == kExtensionIntroducer) {
            std::uint8_t label = 0;
            if (s.Read(&label, 1) != 1 || !skipSubBlocks()) break;
        } else if (b == kImageSeparator) {
            std::uint8_t desc[9];
            if (s.Read(desc, 9) != 9) break;
            std::uint64_t w = desc[4] | (desc[5] << 8), h = desc[6] | (desc[7] << 8);
            if (w == 0 || h == 0) w = std::uint64_t(screenWidth), h = std::uint64_t(screenHeight);
            if (desc[8] & 0x80) Skip(s, 3u * (2u << (desc[8] & 7)));
            CheckImageSize(w * h, s.Remaining());
            std::uint8_t codeSize = 0;
            ++d.images;
            d.pixels += w * h;
            if (s.Read(&codeSize, 1) != 1 || !skipSubBlocks()) break;
        } else {
            break;
        }
    }
    s.Seek(start);
    return d;
}

} // namespace

void TGIFSubImage::ReadExtensions(TStream& s) {
    for (;;) {
        const std::uint64_t start = s.Position();
        std::uint8_t b = 0;
        if (s.Read(&b, 1) != 1) return;
        if (b == kImageSeparator || b == kTrailer) {
            Back(s);
            return;
        }
        if (b != kExtensionIntroducer) {
            image_->Warning(this, gifmsg::InvalidIntroducer);
            Back(s);
            return;
        }
        std::uint8_t label = 0;
        if (s.Read(&label, 1) != 1) {
            Back(s);
            return;
        }
        const TLabelEntry* entry = nullptr;
        for (int i = int(std::size(kLabels)) - 1; i >= 0; --i)
            if (kLabels[i].label == label) {
                entry = &kLabels[i];
                break;
            }
        if (!entry) throw GIFException(gifmsg::UnknownExtension);
        TExtKind kind = entry->kind;
        if (kind == TExtKind::Application) kind = RefineApplication(s);
        s.Seek(start);
        auto ext = Create(kind, *this);
        ext->LoadFromStream(s);
        Extensions.push_back(std::move(ext));
    }
}

void TGIFSubImage::LoadFromStream(TStream& s) {
    Clear();
    ReadExtensions(s);
    std::uint8_t next = 0;
    if (s.Read(&next, 1) != 1) return;
    Back(s);
    if (next == kTrailer || next == 0) return;

    std::uint8_t d[10];
    ReadExact(s, d, sizeof d);
    Descriptor.Separator = d[0];
    Descriptor.Left = std::uint16_t(d[1] | (d[2] << 8));
    Descriptor.Top = std::uint16_t(d[3] | (d[4] << 8));
    Descriptor.Width = std::uint16_t(d[5] | (d[6] << 8));
    Descriptor.Height = std::uint16_t(d[7] | (d[8] << 8));
    Descriptor.PackedFields = d[9];
    if (Descriptor.Width == 0 || Descriptor.Height == 0) {
        Descriptor.Width = image_->Header.ScreenWidth;
        Descriptor.Height = image_->Header.ScreenHeight;
        image_->Warning(this, gifmsg::ExceedsScreen);
    }
    if (Descriptor.PackedFields & 0x80) ColorMap.LoadFromStream(s, 2 << (Descriptor.PackedFields & 7));
    // A header may promise far more pixels than the bytes left could ever produce; such an
    // image is refused before its memory is taken, as is one that breaks the load's budget.
    const std::uint64_t pixels = std::uint64_t(Width()) * std::uint64_t(Height());
    CheckImageSize(pixels, s.Remaining());
    if (pixels > image_->pixelBudget_) throw GIFException(gifmsg::ImagesTooLarge);
    image_->pixelBudget_ -= pixels;
    Pixels.clear();
    Pixels.reserve(std::size_t(pixels)); // within the budget now: the decoder's growth never copies
    const std::uint8_t fill =
        Transparent && GraphicControlExtension ? GraphicControlExtension->TransparentColorIndex : 0;
    DecodeGIFImageData(s, Pixels, Width(), Height(), Interlaced(), fill, image_->OnWarning, this);
}

void TGIFImage::LoadFromStream(TStream& s) {
    Progress(TGIFProgressStage::psStarting, 0, "Loading...");
    Clear();
    pixelBudget_ = MaxPixelBytes;
    const std::uint64_t start = s.Position();
    try {
        auto isGif = [](const std::uint8_t* h) {
            return std::toupper(h[0]) == 'G' && std::toupper(h[1]) == 'I' && std::toupper(h[2]) == 'F';
        };
        std::uint8_t h[6] = {};
        if (s.Read(h, 6) != 6 || !isGif(h)) {
            s.Seek(start);
            Skip(s, 4);
            std::memset(h, 0, sizeof h);
            if (s.Read(h, 6) != 6 || !isGif(h)) throw GIFException(gifmsg::InvalidSignature);
        }
        std::memcpy(Header.Signature.data(), h, 3);
        std::memcpy(Header.Version.data(), h + 3, 3);
        std::uint8_t lsd[7];
        ReadExact(s, lsd, sizeof lsd);
        Header.ScreenWidth = std::uint16_t(lsd[0] | (lsd[1] << 8));
        Header.ScreenHeight = std::uint16_t(lsd[2] | (lsd[3] << 8));
        Header.Packed = lsd[4];
        Header.BackgroundColorIndex = lsd[5];
        Header.AspectRatio = lsd[6];
        if (Header.Packed & 0x80) {
            Header.ColorMap.LoadFromStream(s, 2 << (Header.Packed & 7));
            Header.ColorMap.Optimized = Header.Packed & 0x08;
        } else {
            Header.ColorMap.Clear();
        }

        const TDeclared declared = ScanDeclared(s, Header.ScreenWidth, Header.ScreenHeight);
        if (declared.images > MaxImages)
            throw GIFException(std::string(gifmsg::TooManyImages) + " (more than " + std::to_string(MaxImages) + ")");
        if (declared.pixels > MaxPixelBytes) throw GIFException(gifmsg::ImagesTooLarge);

        // Reads bytes up to the first that is not 0; false at the end of the stream.
        auto nextNonZero = [&](std::uint8_t& b) {
            do {
                if (s.Read(&b, 1) != 1) return false;
            } while (b == 0);
            return true;
        };
        std::uint8_t b = 0;
        bool more = nextNonZero(b);
        while (more && b != kTrailer) {
            Back(s);
            if (b != kExtensionIntroducer && b != kImageSeparator) {
                Warning(this, gifmsg::UnknownBlock);
                break;
            }
            if (Count() >= MaxImages)
                throw GIFException(std::string(gifmsg::TooManyImages) + " (more than " + std::to_string(MaxImages) + ")");
            auto image = std::make_unique<TGIFSubImage>(*this);
            TGIFSubImage& ref = *image;
            Images.push_back(std::move(image));
            try {
                ref.LoadFromStream(s);
            } catch (...) {
                Images.pop_back(); // only whole images stay in the document
                throw;
            }
            const std::uint64_t size = s.Size();
            Progress(TGIFProgressStage::psRunning, size > 0 ? int(s.Position() * 100 / size) : 100, "Loading...");
            more = nextNonZero(b);
        }
        if (more && b == kTrailer) Back(s);
        std::uint8_t trailer = 0;
        if (s.Read(&trailer, 1) == 1 && trailer != kTrailer) Warning(this, gifmsg::InvalidTrailer);
        Progress(TGIFProgressStage::psEnding, 100, "Loading...");
    } catch (...) {
        s.Seek(start);
        throw;
    }
}

} // namespace kv
