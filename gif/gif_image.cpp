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

void TGIFColorMap::Add(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    if (Count() >= 256) throw GIFException(gifmsg::ColorTableOverflow);
    rgb_.push_back(r);
    rgb_.push_back(g);
    rgb_.push_back(b);
}

int TGIFColorMap::BitsPerPixel() const {
    const int n = Count();
    if (n == 0) return 0;
    int b = 1;
    while ((1 << b) < n) ++b;
    return b;
}

void TGIFColorMap::ImportPalette(const std::vector<TColor>& table) {
    Clear();
    for (std::size_t i = 0; i < table.size() && i < 256; ++i) Add(GetRValue(table[i]), GetGValue(table[i]), GetBValue(table[i]));
}

void TGIFColorMap::SaveToStream(TStream& s) const {
    if (rgb_.empty()) return;
    s.WriteBuffer(rgb_.data(), rgb_.size());
    const std::size_t pad = (std::size_t(1) << BitsPerPixel()) * 3 - rgb_.size();
    if (pad > 0) {
        const std::uint8_t zeros[768] = {};
        s.WriteBuffer(zeros, pad);
    }
}

void TGIFColorMap::LoadFromStream(TStream& s, int count) {
    Clear();
    count = std::clamp(count, 0, 256);
    rgb_.resize(std::size_t(count) * 3);
    try {
        ReadExact(s, rgb_.data(), rgb_.size());
    } catch (...) {
        rgb_.clear();
        throw;
    }
}

// ---- Extensions --------------------------------------------------------------------

void TGIFExtension::LoadFromStream(TStream& s) {
    if (ReadU8(s) != kExtensionIntroducer) throw GIFException(gifmsg::InvalidIntroducer);
    if (ReadU8(s) != Label()) throw GIFException(gifmsg::ExtensionMismatch);
    LoadContent(s);
}

namespace {

// Lines of text as sub-blocks of at most 255 bytes, then one zero byte for the whole text.
void WriteText(TStream& s, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        for (std::size_t i = 0; i < line.size(); i += 255) {
            const std::size_t n = std::min<std::size_t>(255, line.size() - i);
            s.WriteByte(std::uint8_t(n));
            s.WriteBuffer(line.data() + i, n);
        }
    }
    s.WriteByte(0);
}

// Each sub-block becomes a line, up to the zero-length one.
std::vector<std::string> ReadText(TStream& s) {
    std::vector<std::string> lines;
    for (;;) {
        const std::uint8_t n = ReadU8(s);
        if (n == 0) break;
        std::string line(n, '\0');
        ReadExact(s, line.data(), n);
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace

TGIFGraphicControlExtension::TGIFGraphicControlExtension(TGIFSubImage& owner) : TGIFExtension(owner) {
    if (!owner.GraphicControlExtension) owner.GraphicControlExtension = this;
}

TGIFGraphicControlExtension::~TGIFGraphicControlExtension() {
    if (owner_->GraphicControlExtension == this) owner_->GraphicControlExtension = nullptr;
}

void TGIFGraphicControlExtension::SaveToStream(TStream& s) const {
    const std::uint8_t b[8] = {kExtensionIntroducer, kGraphicControlLabel, 4, Packed, std::uint8_t(Delay),
                               std::uint8_t(Delay >> 8), TransparentColorIndex, 0};
    s.WriteBuffer(b, sizeof b);
}

void TGIFGraphicControlExtension::LoadContent(TStream& s) {
    std::uint8_t b[6] = {};
    if (s.Read(b, 6) != 6) owner_->Image().Warning(this, gifmsg::PrematureEnd);
    BlockSize = b[0];
    Packed = b[1];
    Delay = std::uint16_t(b[2] | (b[3] << 8));
    TransparentColorIndex = b[4];
    Terminator = b[5];
    if (Packed & 1) owner_->Transparent = true;
}

void TGIFGraphicControlExtension::SetTransparent(bool v) {
    Packed = std::uint8_t(v ? Packed | 1 : Packed & ~1);
    owner_->Transparent = v;
}

void TGIFGraphicControlExtension::SetTransparentColor(int index) {
    const TGIFColorMap* map = owner_->ActiveColorMap();
    const int count = map ? map->Count() : 0;
    if ((count > 0 && index >= count) || index < 0 || index > 255) {
        owner_->Image().Warning(this, gifmsg::InvalidColorIndex);
        index = 0;
    }
    TransparentColorIndex = std::uint8_t(index);
}

void TGIFTextExtension::SaveToStream(TStream& s) const {
    s.WriteByte(kExtensionIntroducer);
    s.WriteByte(kPlainTextLabel);
    s.WriteBuffer(Header.data(), Header.size());
    WriteText(s, Text);
}

void TGIFTextExtension::LoadContent(TStream& s) {
    ReadExact(s, Header.data(), Header.size());
    Text = ReadText(s);
}

void TGIFCommentExtension::SaveToStream(TStream& s) const {
    s.WriteByte(kExtensionIntroducer);
    s.WriteByte(kCommentLabel);
    WriteText(s, Text);
}

void TGIFCommentExtension::LoadContent(TStream& s) { Text = ReadText(s); }

void TGIFApplicationExtension::SaveToStream(TStream& s) const {
    s.WriteByte(kExtensionIntroducer);
    s.WriteByte(kApplicationLabel);
    s.WriteByte(11);
    s.WriteBuffer(Identifier.data(), Identifier.size());
    s.WriteBuffer(Authentication.data(), Authentication.size());
    SaveData(s);
    s.WriteByte(0);
}

void TGIFApplicationExtension::LoadContent(TStream& s) {
    const std::uint8_t size = ReadU8(s);
    if (size == 10) {
        Identifier.fill(0);
        Authentication.fill(0);
    } else if (size < 11) {
        throw GIFException(gifmsg::AppExtBlockSize);
    }
    std::uint8_t id[11];
    ReadExact(s, id, 11);
    std::memcpy(Identifier.data(), id, 8);
    std::memcpy(Authentication.data(), id + 8, 3);
    if (size == 10) Back(s);
    else Skip(s, size - 11u);
    LoadData(s);
}

void TGIFApplicationExtension::SaveData(TStream&) const {}

// The base class knows no data layout: an application block of an unexpected size
// cannot be read.
void TGIFApplicationExtension::LoadData(TStream&) { throw GIFException(gifmsg::AppExtBlockSize); }

TGIFAppExtNSLoop::TGIFAppExtNSLoop(TGIFSubImage& owner) : TGIFApplicationExtension(owner) {
    std::memcpy(Identifier.data(), "NETSCAPE", 8);
    std::memcpy(Authentication.data(), "2.0", 3);
}

void TGIFAppExtNSLoop::SaveData(TStream& s) const {
    const std::uint8_t loop[4] = {3, 1, std::uint8_t(Loops), std::uint8_t(Loops >> 8)};
    s.WriteBuffer(loop, 4);
    if (BufferSize != 0) {
        s.WriteByte(5);
        s.WriteByte(2);
        s.WriteU32(BufferSize);
    }
}

void TGIFAppExtNSLoop::LoadData(TStream& s) {
    for (;;) {
        const std::uint8_t n = ReadU8(s);
        if (n == 0) break;
        const std::uint8_t id = ReadU8(s);
        if ((id & 7) == 1) {
            if (n < 3) throw GIFException(gifmsg::InvalidData);
            Loops = ReadU16(s);
            Skip(s, n - 3u);
        } else if ((id & 7) == 2) {
            if (n < 5) throw GIFException(gifmsg::InvalidData);
            BufferSize = ReadU32(s);
            Skip(s, n - 5u);
        } else {
            Skip(s, n - 1u);
        }
    }
}

void TGIFUnknownAppExtension::SaveData(TStream& s) const {
    for (const TGIFBlock& b : Blocks) {
        if (b.Data.empty()) continue;
        s.WriteByte(std::uint8_t(b.Data.size()));
        s.WriteBuffer(b.Data.data(), b.Data.size());
    }
}

void TGIFUnknownAppExtension::LoadData(TStream& s) {
    Blocks.clear();
    for (;;) {
        std::uint8_t n = 0;
        if (s.Read(&n, 1) != 1 || n == 0) break;
        TGIFBlock b;
        b.Data.resize(n);
        ReadExact(s, b.Data.data(), n);
        Blocks.push_back(std::move(b));
    }
}

// ---- Images ------------------------------------------------------------------------

void TGIFSubImage::Clear() {
    Extensions.clear();
    GraphicControlExtension = nullptr;
    ColorMap.Clear();
    Pixels.clear();
    Descriptor = TGIFImageDescriptor{};
    Transparent = false;
    Changed();
}

void TGIFSubImage::Changed() {
    bitmap_.reset();
    mask_.clear();
    encoded_.clear();
}

const TGIFColorMap* TGIFSubImage::ActiveColorMap() const {
    if (ColorMap.Count() > 0) return &ColorMap;
    const TGIFImage& doc = *image_;
    if (doc.Header.ColorMap.Count() > 0) return &doc.Header.ColorMap;
    if (!doc.Images.empty() && doc.Images.front()->ColorMap.Count() > 0) return &doc.Images.front()->ColorMap;
    return nullptr;
}

const TBitmap* TGIFSubImage::Bitmap() {
    if (bitmap_) return &*bitmap_;
    const TGIFColorMap* map = ActiveColorMap();
    if (!map) throw GIFException(gifmsg::NoColorTable);
    if (Empty()) return nullptr;
    const int w = Width(), h = Height();
    TBitmap bmp(w, h, TPixelFormat::pf8bit);
    auto& table = bmp.Palette();
    table.assign(256, 0);
    for (int i = 0; i < map->Count(); ++i) table[std::size_t(i)] = map->Color(i);
    const int transparentIndex = Transparent && GraphicControlExtension ? GraphicControlExtension->TransparentColorIndex : -1;
    const std::size_t maskStride = std::size_t((w + 15) / 16) * 2;
    std::vector<std::uint8_t> mask;
    bool anyTransparent = false;
    if (Transparent) mask.assign(maskStride * std::size_t(h), 0);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = Pixels.data() + std::size_t(y) * std::size_t(w);
        std::memcpy(bmp.ScanLine(y), src, std::size_t(w));
        if (Transparent) {
            std::uint8_t* m = mask.data() + std::size_t(y) * maskStride;
            for (int x = 0; x < w; ++x)
                if (src[x] == transparentIndex) {
                    m[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
                    anyTransparent = true;
                }
        }
        if (y % 32 == 0) image_->Progress(TGIFProgressStage::psRunning, h > 0 ? y * 100 / h : 0, "Rendering...");
    }
    if (anyTransparent) mask_ = std::move(mask);
    bitmap_ = std::move(bmp);
    return &*bitmap_;
}

std::uint8_t TGIFSubImage::WrittenPackedFields() const {
    if (ColorMap.Count() > 0)
        return std::uint8_t(0x80 | (ColorMap.Optimized ? 0x20 : 0) | (ColorMap.BitsPerPixel() - 1));
    return std::uint8_t(Descriptor.PackedFields & (0x40 | 0x10 | 0x08));
}

bool TGIFSubImage::Needs89a() const { return ColorMap.Optimized || !Extensions.empty(); }

void TGIFSubImage::EncodeData(TStream& s) const {
    int bits = ColorMap.Count() > 0 ? ColorMap.BitsPerPixel() : image_->BitsPerPixel();
    const int colours = ColorMap.Count() > 0 ? ColorMap.Count() : (1 << bits);
    const bool interlaced = WrittenPackedFields() & 0x40;
    TLZWEncoder().Encode(s, bits, colours, Pixels.data(), interlaced, Height(), Width());
}

void TGIFSubImage::PrepareImageData() {
    if (Empty()) return;
    TMemoryStream m;
    EncodeData(m);
    encoded_ = std::move(m.Data());
}

void TGIFSubImage::SaveToStream(TStream& s) {
    for (const auto& e : Extensions) e->SaveToStream(s);
    if (Empty()) return;
    std::uint8_t d[10] = {kImageSeparator,
                          std::uint8_t(Descriptor.Left), std::uint8_t(Descriptor.Left >> 8),
                          std::uint8_t(Descriptor.Top), std::uint8_t(Descriptor.Top >> 8),
                          std::uint8_t(Descriptor.Width), std::uint8_t(Descriptor.Width >> 8),
                          std::uint8_t(Descriptor.Height), std::uint8_t(Descriptor.Height >> 8),
                          WrittenPackedFields()};
    s.WriteBuffer(d, sizeof d);
    ColorMap.SaveToStream(s);
    if (!encoded_.empty()) s.WriteBuffer(encoded_.data(), encoded_.size());
    else EncodeData(s);
}

// ---- The document ------------------------------------------------------------------

void TGIFImage::Warning(const void* sender, const std::string& message) const {
    if (OnWarning) OnWarning(sender, TGIFSeverity::gsWarning, message);
}

void TGIFImage::Progress(TGIFProgressStage stage, int percent, const std::string& message) const {
    if (OnProgress) OnProgress(this, stage, percent, message);
}

void TGIFImage::Clear() {
    Images.clear();
    Header = TGIFHeader{};
}

int TGIFImage::BitsPerPixel() const {
    int bits = Header.ColorMap.BitsPerPixel();
    for (const auto& im : Images) bits = std::max(bits, im->ColorMap.BitsPerPixel());
    return bits;
}

TGIFVersion TGIFImage::Version() const {
    if (Images.empty()) return TGIFVersion::gvUnknown;
    for (const auto& im : Images)
        if (im->Needs89a()) return TGIFVersion::gv89a;
    return TGIFVersion::gv87a;
}

void TGIFImage::GrowScreenFor(const TGIFSubImage& image) {
    const int right = image.Left() + image.Width();
    const int bottom = image.Top() + image.Height();
    if (right > Header.ScreenWidth) {
        if (Header.ScreenWidth > 0) {
            Warning(this, gifmsg::WidthTooSmall);
            Warning(this, gifmsg::ExceedsScreen);
        }
        Header.ScreenWidth = std::uint16_t(std::min(right, 0xFFFF));
    }
    if (bottom > Header.ScreenHeight) {
        if (Header.ScreenHeight > 0) {
            Warning(this, gifmsg::HeightTooSmall);
            Warning(this, gifmsg::ExceedsScreen);
        }
        Header.ScreenHeight = std::uint16_t(std::min(bottom, 0xFFFF));
    }
}

int TGIFImage::Add(const TBitmap& bitmap) {
    auto image = std::make_unique<TGIFSubImage>(*this);
    image->Clear();
    if (!bitmap.Empty()) {
        // GIF sizes are 16-bit; a larger picture cannot become an image.
        if (bitmap.Width() > 0xFFFF || bitmap.Height() > 0xFFFF) throw GIFException(gifmsg::InvalidDimensions);
        const std::uint16_t oldW = Header.ScreenWidth, oldH = Header.ScreenHeight;
        try {
            image->Descriptor.Width = std::uint16_t(bitmap.Width());
            image->Descriptor.Height = std::uint16_t(bitmap.Height());
            GrowScreenFor(*image);
            const TBitmap* src = &bitmap;
            TBitmap reduced;
            const TPixelFormat pf = bitmap.PixelFormat();
            if (pf == TPixelFormat::pf24bit) {
                if (ReductionMethod != rmNone) {
                    reduced = ReduceToPalette(bitmap, ReductionMethod, DitherMode, nullptr, ReductionBits);
                    src = &reduced;
                }
            }
            const int w = bitmap.Width(), h = bitmap.Height();
            image->Pixels.assign(std::size_t(w) * std::size_t(h), 0);
            Progress(TGIFProgressStage::psStarting, 0, "Converting...");
            if (src->Empty()) {
                image->Pixels.clear(); // nothing to convert: the image stays empty
            } else if (src->PixelFormat() == TPixelFormat::pf24bit) {
                std::map<TColor, int> index;
                for (int y = 0; y < h; ++y) {
                    const std::uint8_t* p = src->ScanLine(y);
                    std::uint8_t* out = image->Pixels.data() + std::size_t(y) * std::size_t(w);
                    for (int x = 0; x < w; ++x, p += 3) {
                        const TColor c = RGB(p[2], p[1], p[0]);
                        auto it = index.find(c);
                        if (it == index.end()) {
                            image->ColorMap.Add(p[2], p[1], p[0]);
                            it = index.emplace(c, image->ColorMap.Count() - 1).first;
                        }
                        out[x] = std::uint8_t(it->second);
                    }
                }
            } else {
                image->ColorMap.ImportPalette(src->Palette());
                for (int y = 0; y < h; ++y) {
                    std::uint8_t* out = image->Pixels.data() + std::size_t(y) * std::size_t(w);
                    if (src->PixelFormat() == TPixelFormat::pf8bit) std::memcpy(out, src->ScanLine(y), std::size_t(w));
                    else
                        for (int x = 0; x < w; ++x) out[x] = std::uint8_t(src->PixelIndex(x, y));
                }
            }
            Progress(TGIFProgressStage::psEnding, 100, "Converting...");
        } catch (...) {
            Header.ScreenWidth = oldW;
            Header.ScreenHeight = oldH;
            throw;
        }
    }
    Images.push_back(std::move(image));
    return Count() - 1;
}

int TGIFImage::Add(std::unique_ptr<TGIFSubImage> image) {
    if (!image || &image->Image() != this) throw GIFException(gifmsg::ObjectNotSupported);
    Images.push_back(std::move(image));
    return Count() - 1;
}

void TGIFImage::Assign(const TGIFImage& source) {
    if (&source == this) return;
    Clear();
    Header.Signature = source.Header.Signature;
    Header.Version = source.Header.Version;
    Header.ScreenWidth = source.Header.ScreenWidth;
    Header.ScreenHeight = source.Header.ScreenHeight;
    Header.Packed = source.Header.Packed;
    Header.BackgroundColorIndex = source.Header.BackgroundColorIndex;
    Header.AspectRatio = source.Header.AspectRatio;
    Header.ColorMap = source.Header.ColorMap;
    DrawOptions = source.DrawOptions;
    ReductionMethod = source.ReductionMethod;
    DitherMode = source.DitherMode;
    ThreadPriority = source.ThreadPriority;
    for (std::size_t i = 0; i < source.Images.size(); ++i) {
        const TGIFSubImage& from = *source.Images[i];
        auto to = std::make_unique<TGIFSubImage>(*this);
        to->Descriptor = from.Descriptor;
        to->Pixels = from.Pixels;
        to->ColorMap = from.ColorMap;
        to->bitmap_ = from.bitmap_;
        to->encoded_ = from.encoded_;
        TMemoryStream m;
        for (const auto& e : from.Extensions) e->SaveToStream(m);
        m.Seek(0);
        to->ReadExtensions(m);
        to->Transparent = from.Transparent;
        Images.push_back(std::move(to));
        Progress(TGIFProgressStage::psRunning, int((i + 1) * 100 / source.Images.size()), "Copying...");
    }
}

void TGIFImage::SaveToStream(TStream& s) {
    const TGIFVersion version = Version();
    if (version == TGIFVersion::gvUnknown) throw GIFException(gifmsg::UnsupportedVersion);
    static const char kVersions[] = "87a89a";
    s.WriteBuffer("GIF", 3);
    s.WriteBuffer(kVersions + (version == TGIFVersion::gv87a ? 0 : 3), 3);

    int resolution = 0, bits = 0;
    auto consider = [&](const TGIFColorMap& m) {
        const int b = m.BitsPerPixel();
        bits = std::max(bits, b);
        resolution = std::max(resolution, b - 1);
    };
    consider(Header.ColorMap);
    for (const auto& im : Images) consider(im->ColorMap);
    std::uint8_t packed = std::uint8_t((resolution & 7) << 4 | (std::max(bits - 1, 0) & 7));
    if (Header.ColorMap.Count() > 0) {
        packed |= 0x80;
        if (Header.ColorMap.Optimized) packed |= 0x08;
    }
    Header.Packed = packed;
    const std::uint8_t lsd[7] = {std::uint8_t(Header.ScreenWidth), std::uint8_t(Header.ScreenWidth >> 8),
                                 std::uint8_t(Header.ScreenHeight), std::uint8_t(Header.ScreenHeight >> 8), packed,
                                 Header.BackgroundColorIndex, Header.AspectRatio};
    s.WriteBuffer(lsd, sizeof lsd);
    if (packed & 0x80) Header.ColorMap.SaveToStream(s);
    for (std::size_t i = 0; i < Images.size(); ++i) {
        Progress(TGIFProgressStage::psRunning, int(i * 100 / Images.size()), "Saving...");
        Images[i]->SaveToStream(s);
    }
    s.WriteByte(kTrailer);
}

void TGIFImage::SaveToFile(const std::filesystem::path& path) {
    if (Version() == TGIFVersion::gvUnknown) throw GIFException(gifmsg::UnsupportedVersion);
    SaveFileAtomically(path, [&](const std::filesystem::path& temp) {
        TFileStream f(temp, TFileStream::Create);
        SaveToStream(f);
        f.Flush();
    });
}

void TGIFImage::LoadFromFile(const std::filesystem::path& path) {
    TFileStream f(path, TFileStream::OpenRead);
    LoadFromStream(f);
}

} // namespace kv
