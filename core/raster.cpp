// Raster: pixel storage, palette forms and the conversions between them.
#include "core/raster.h"

#include "core/errors.h"
#include "core/limits.h"

#include <algorithm>
#include <cstring>

namespace kv {

int bitsPerPixel(PixelFormat pf) {
    switch (pf) {
    case PixelFormat::Indexed1: return 1;
    case PixelFormat::Indexed4: return 4;
    case PixelFormat::Indexed8: return 8;
    case PixelFormat::Bgr24: return 24;
    }
    return 24;
}

Raster::Raster() : canvas_(this) {}

Raster::Raster(int width, int height, PixelFormat pf) : pf_(pf), canvas_(this) { setSize(width, height); }

// ImageBytes checks the size and throws before any dimension field is set; the vector's
// PixelAllocator leaves the resized bytes unwritten.
Raster Raster::forOverwrite(int width, int height, PixelFormat pf) {
    Raster r;
    r.pf_ = pf;
    if (width < 0 || height < 0) throw SizeError("Invalid image size");
    const std::size_t bytes = ImageBytes(width, height, bitsPerPixel(pf));
    r.width_ = width;
    r.height_ = height;
    r.stride_ = kv::rowStride(width, bitsPerPixel(pf));
    r.pixels_.resize(bytes); // not zero-filled: the caller writes every visible byte
    // Bytes that a row's pixels actually cover, rounded up to whole bytes; only the tail from
    // there up to the stride is zeroed. Width 10 at 4 bits uses 5 bytes of an 8-byte stride, so
    // each row has 3 padding bytes.
    const std::size_t used = (std::size_t(width) * std::size_t(bitsPerPixel(pf)) + 7) / 8;
    if (used < r.stride_)
        for (int y = 0; y < height; ++y) std::memset(r.scanLine(y) + used, 0, r.stride_ - used);
    return r;
}

// Takes the brush and pen but keeps a canvas bound to this object, since a painter points at its
// owner and cannot be copied.
Raster::Raster(const Raster& other)
    : width_(other.width_), height_(other.height_), pf_(other.pf_), stride_(other.stride_),
      pixels_(other.pixels_), palette_(other.palette_), canvas_(this) {
    canvas_.brush = other.canvas_.brush;
    canvas_.pen = other.canvas_.pen;
}

Raster::Raster(Raster&& other) noexcept
    : width_(other.width_), height_(other.height_), pf_(other.pf_), stride_(other.stride_),
      pixels_(std::move(other.pixels_)), palette_(std::move(other.palette_)), canvas_(this) {
    canvas_.brush = other.canvas_.brush;
    canvas_.pen = other.canvas_.pen;
    // Leaves the source zero-sized so its dimensions and stride no longer describe the buffer that
    // was moved away.
    other.width_ = other.height_ = 0;
    other.stride_ = 0;
}

Raster& Raster::operator=(const Raster& other) {
    if (this != &other) assign(&other);
    return *this;
}

Raster& Raster::operator=(Raster&& other) noexcept {
    if (this != &other) {
        width_ = other.width_;
        height_ = other.height_;
        pf_ = other.pf_;
        stride_ = other.stride_;
        pixels_ = std::move(other.pixels_);
        palette_ = std::move(other.palette_);
        other.width_ = other.height_ = 0;
        other.stride_ = 0;
    }
    return *this;
}

void Raster::setSize(int width, int height) {
    if (width < 0 || height < 0) throw SizeError("Invalid image size");
    std::size_t bytes = ImageBytes(width, height, bitsPerPixel(pf_));
    width_ = width;
    height_ = height;
    stride_ = kv::rowStride(width, bitsPerPixel(pf_));
    // assign zero-fills every byte, padding included, which gives the constructor its black or
    // index-0 content.
    pixels_.assign(bytes, 0);
}

// Indexed1 keeps the leftmost pixel in the high bit and Indexed4 the even pixel in the high
// nibble; x = 5 at 1 bit reads bit 2 of byte 0. Bgr24 has no index and yields 0.
int Raster::pixelIndex(int x, int y) const {
    const std::uint8_t* row = scanLine(y);
    switch (pf_) {
    case PixelFormat::Indexed1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case PixelFormat::Indexed4: return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    case PixelFormat::Indexed8: return row[x];
    case PixelFormat::Bgr24: break;
    }
    return 0;
}

// Only the low bits of index that the form can hold are kept, and the other pixels sharing the
// byte are left as they were; Bgr24 ignores the call.
void Raster::setPixelIndex(int x, int y, int index) {
    std::uint8_t* row = scanLine(y);
    switch (pf_) {
    case PixelFormat::Indexed1: {
        std::uint8_t mask = std::uint8_t(0x80 >> (x & 7));
        row[x >> 3] = index & 1 ? (row[x >> 3] | mask) : (row[x >> 3] & ~mask);
        break;
    }
    case PixelFormat::Indexed4:
        if (x & 1)
            row[x >> 1] = std::uint8_t((row[x >> 1] & 0xF0) | (index & 0x0F));
        else
            row[x >> 1] = std::uint8_t((row[x >> 1] & 0x0F) | ((index & 0x0F) << 4));
        break;
    case PixelFormat::Indexed8: row[x] = std::uint8_t(index); break;
    case PixelFormat::Bgr24: break;
    }
}

Rgb Raster::pixelColor(int x, int y) const {
    if (pf_ == PixelFormat::Bgr24) {
        const std::uint8_t* p = scanLine(y) + 3 * x;
        return MakeRgb(p[2], p[1], p[0]);
    }
    int i = pixelIndex(x, y);
    // An index past the palette's end reads as black rather than reading outside the vector.
    return i < int(palette_.size()) ? palette_[i] : kBlack;
}

// Squared distance in RGB; ties keep the lower index, an exact match ends the search, and an empty
// palette yields 0.
static int NearestPaletteIndex(const std::vector<Rgb>& pal, Rgb c) {
    int best = 0;
    long bestD = -1;
    for (int i = 0; i < int(pal.size()); ++i) {
        long dr = long(RedOf(pal[i])) - RedOf(c);
        long dg = long(GreenOf(pal[i])) - GreenOf(c);
        long db = long(BlueOf(pal[i])) - BlueOf(c);
        long d = dr * dr + dg * dg + db * db;
        if (bestD < 0 || d < bestD) {
            bestD = d;
            best = i;
            if (d == 0) break;
        }
    }
    return best;
}

void Raster::setPixelFormat(PixelFormat pf) {
    if (pf == pf_) return;
    // Moves the current pixels into old, leaving this object zero-sized; the palette is copied
    // back so it can steer the mapping below.
    Raster old(std::move(*this));
    pf_ = pf;
    palette_ = old.palette_;
    setSize(old.width_, old.height_);
    if (pf == PixelFormat::Bgr24) {
        palette_.clear();
        for (int y = 0; y < height_; ++y) {
            std::uint8_t* d = scanLine(y);
            for (int x = 0; x < width_; ++x) {
                Rgb c = old.pixelColor(x, y);
                d[3 * x] = BlueOf(c);
                d[3 * x + 1] = GreenOf(c);
                d[3 * x + 2] = RedOf(c);
            }
        }
        return;
    }
    int colours = 1 << bitsPerPixel(pf);
    // A missing palette, or one with more entries than the new form can index, is replaced by an
    // even grey ramp: Indexed1 gets 0 and 255, Indexed4 steps of 17, Indexed8 one step per index.
    if (palette_.empty() || int(palette_.size()) > colours) {
        palette_.resize(colours);
        for (int i = 0; i < colours; ++i) {
            int v = colours == 1 ? 0 : i * 255 / (colours - 1);
            palette_[i] = MakeRgb(std::uint8_t(v), std::uint8_t(v), std::uint8_t(v));
        }
    }
    // Each pixel is mapped through its colour, so a change between two palette forms also passes
    // through RGB.
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) setPixelIndex(x, y, NearestPaletteIndex(palette_, old.pixelColor(x, y)));
}

void Raster::assign(const Raster* source) {
    if (source == this) return;
    if (!source) {
        width_ = height_ = 0;
        stride_ = 0;
        pixels_.clear();
        palette_.clear();
        return;
    }
    width_ = source->width_;
    height_ = source->height_;
    pf_ = source->pf_;
    stride_ = source->stride_;
    pixels_ = source->pixels_;
    palette_ = source->palette_;
}

bool Raster::samePixels(const Raster& other) const {
    // Compares only the dimensions and the colour each pixel resolves to, so pictures of different
    // forms or palettes can still match.
    if (width_ != other.width_ || height_ != other.height_) return false;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            if (pixelColor(x, y) != other.pixelColor(x, y)) return false;
    return true;
}

} // namespace kv
