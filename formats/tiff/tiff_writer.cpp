// TIFF output. Out-of-line tag values are written where the stream stands when the tag
// is decided (BitsPerSample before the strip, rationals and colour map after it), and the
// directory goes last, so the header is patched once at the end.
#include "formats/tiff/tiff_writer.h"

#include "core/stream.h"
#include "palette/black_white.h"
#include "formats/picture_loader.h"
#include "palette/quantizer.h"
#include "formats/tiff/fax_encoder.h"
#include "lzw/tiff_lzw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

namespace kv {

namespace {

// Produces a single-page, single-strip little-endian TIFF. WriteTiff first settles the record's
// bit depth, sample count, photometric and compression into one of six kinds. It then writes the
// header, the strip rows through the chosen coder, and the remaining tags. Directory keeps the
// entries in a map while its helpers put oversized values into the stream at once.
// EncodePackBitsRow codes one row for the PackBits case, and ToLab converts one pixel for the CIE
// Lab case.
enum FieldType : std::uint16_t { kAscii = 2, kShort = 3, kLong = 4, kRational = 5 };
enum Tag : std::uint16_t {
    kImageWidth = 256, kImageLength = 257, kBitsPerSample = 258, kCompression = 259, kPhotometric = 262,
    kDocumentName = 269, kImageDescription = 270, kStripOffsets = 273, kSamplesPerPixel = 277,
    kRowsPerStrip = 278, kStripByteCounts = 279, kXResolution = 282, kYResolution = 283, kPageName = 285,
    kXPosition = 286, kYPosition = 287, kT4Options = 292, kResolutionUnit = 296, kPageNumber = 297,
    kPredictor = 317, kColorMap = 320,
};
enum CompressionValue : std::uint16_t {
    kNone = 1, kModifiedHuffman = 2, kGroup3 = 3, kGroup4 = 4, kLzw = 5, kPackBits = 32773,
};
enum class Kind { Bilevel, Gray, Palette, Rgb, Cmyk, CieLab };
constexpr std::uint16_t kInch = 2;
constexpr std::uint16_t kHorizontalDifferencing = 2;
constexpr int kMaxPackBits = 128;

// One directory entry without its tag; in the written directory it follows the tag as type, count
// and value or offset, twelve bytes in all.
struct entry {
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::uint32_t value = 0; // the value itself (SHORT in the low half) or its offset
};

// Collects the directory and writes out-of-line values as they come.
class Directory {
public:
    // origin is the stream position of the TIFF header, and here() counts from it, since TIFF
    // offsets are relative to the file start.
    Directory(Stream& s, std::uint64_t origin) : s_(s), origin_(origin) {}
    std::uint32_t here() const { return std::uint32_t(s_.position() - origin_); }
    // A later put for the same tag replaces the earlier entry, and the map keeps entries in
    // ascending tag order, which finish writes out as they stand.
    void put(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
        entries_[tag] = {type, count, value};
    }
    // Up to two shorts fit inline, first value in the low half: {3, 10} packs to 0x000A0003.
    // Longer lists are written little-endian at the current position, and the entry holds their
    // offset.
    void shorts(std::uint16_t tag, const std::vector<std::uint16_t>& v) {
        if (v.size() <= 2) {
            std::uint32_t packed = v[0];
            if (v.size() == 2) packed |= std::uint32_t(v[1]) << 16;
            put(tag, kShort, std::uint32_t(v.size()), packed);
            return;
        }
        const std::uint32_t at = here();
        std::vector<std::uint8_t> bytes;
        bytes.reserve(v.size() * 2);
        for (std::uint16_t x : v) bytes.insert(bytes.end(), {std::uint8_t(x), std::uint8_t(x >> 8)});
        s_.write(bytes.data(), bytes.size());
        put(tag, kShort, std::uint32_t(v.size()), at);
    }
    // Empty text adds no tag. The count includes the terminating zero, so up to three characters
    // fit inline: "ab" has count 3 and packs to 0x00006261. Longer text is written here, zero
    // included.
    void text(std::uint16_t tag, const std::string& t) {
        if (t.empty()) return;
        const std::uint32_t count = std::uint32_t(t.size() + 1);
        if (count <= 4) {
            std::uint32_t packed = 0;
            for (std::size_t i = 0; i < t.size(); ++i) packed |= std::uint32_t(std::uint8_t(t[i])) << (8 * i);
            put(tag, kAscii, count, packed);
            return;
        }
        const std::uint32_t at = here();
        s_.write(t.c_str(), count);
        put(tag, kAscii, count, at);
    }
    // A rational is eight bytes, which never fit in an entry, so each call writes numerator then
    // denominator at the current position.
    void rational(std::uint16_t tag, std::uint32_t num, std::uint32_t den) {
        const std::uint32_t at = here();
        s_.writeU32(num);
        s_.writeU32(den);
        put(tag, kRational, 1, at);
    }
    // Pads to an even offset, writes the entries in tag order; returns the directory offset.
    std::uint32_t finish() {
        // TIFF requires directories to start on a word boundary, hence the pad byte.
        if (here() & 1) s_.writeByte(0);
        const std::uint32_t at = here();
        std::vector<std::uint8_t> b;
        auto u16 = [&](unsigned v) { b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); };
        auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
        u16(unsigned(entries_.size()));
        for (const auto& [tag, e] : entries_) {
            u16(tag), u16(e.type), u32(e.count), u32(e.value);
        }
        // A zero next-directory offset: the file holds just this directory.
        u32(0);
        s_.write(b.data(), b.size());
        return at;
    }

private:
    Stream& s_;
    std::uint64_t origin_;
    std::map<std::uint16_t, entry> entries_;
};

bool IsGray(TiffPhotometric p) { return p == TiffPhotometric::WhiteIsZero || p == TiffPhotometric::BlackIsZero; }

// The CIE L*a*b* bytes of one colour, without division by a white point.
void ToLab(std::uint8_t r8, std::uint8_t g8, std::uint8_t b8, std::uint8_t* out) {
    // Undoes the sRGB transfer curve, with each channel scaled to 0..100 before the XYZ matrix.
    auto linear = [](std::uint8_t c) {
        const double v = c / 255.0;
        return (v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4)) * 100.0;
    };
    const double r = linear(r8), g = linear(g8), b = linear(b8);
    const double x = 0.4124 * r + 0.3576 * g + 0.1805 * b;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = 0.0193 * r + 0.1192 * g + 0.9505 * b;
    auto f = [](double t) { return t <= 0.008856 ? 7.787 * t + 16.0 / 116.0 : std::cbrt(t); };
    const double fx = f(x), fy = f(y), fz = f(z);
    // Each component is truncated toward zero and then clamped to a byte range.
    const double l = std::trunc((116 * fy - 16) / 550 * 255);
    const double a = std::trunc((fx - fy) * 500 / 200 * 128);
    const double bb = std::trunc((fy - fz) * 200 / 500 * 128);
    out[0] = std::uint8_t(std::clamp(l, 0.0, 255.0));
    // a and b are stored as signed bytes, so -1 becomes 0xFF.
    out[1] = std::uint8_t(std::int8_t(std::clamp(a, -128.0, 127.0)));
    out[2] = std::uint8_t(std::int8_t(std::clamp(bb, -128.0, 127.0)));
}

} // namespace

// Appends to out. Runs of 4 to 128 equal bytes become a header of 1 - run plus the byte, and
// everything else goes into literal packets of up to 128 bytes. Example: five 7s then a 9 give FC
// 07 00 09.
void EncodePackBitsRow(const std::uint8_t* row, int count, std::vector<std::uint8_t>& out) {
    // Room for the worst case (all literals: one length byte per 128), trimmed at the end,
    // so the loop stores through a pointer instead of growing the vector byte by byte.
    const std::size_t start = out.size();
    // For 300 bytes this reserves 300 + 2 + 2 = 304.
    out.resize(start + std::size_t(count) + std::size_t(count) / kMaxPackBits + 2);
    std::uint8_t* o = out.data() + start;
    int literalStart = 0; // first byte of the literal packet not yet written
    auto flushLiterals = [&](int upTo) {
        while (literalStart < upTo) {
            const int n = std::min(kMaxPackBits, upTo - literalStart);
            *o++ = std::uint8_t(n - 1);
            std::memcpy(o, row + literalStart, std::size_t(n));
            o += n;
            literalStart += n;
        }
    };
    int i = 0;
    while (i < count) {
        const std::uint8_t v = row[i];
        if (i + 1 < count && row[i + 1] != v) { // the common case in photographs: no run here
            ++i;
            continue;
        }
        int run = 1;
        while (i + run < count && run < kMaxPackBits && row[i + run] == v) ++run;
        // Runs shorter than four are not flushed: i moves past them while literalStart stays put,
        // so they join the literal packet.
        if (run >= 4) {
            flushLiterals(i);
            *o++ = std::uint8_t(std::int8_t(1 - run));
            *o++ = v;
            // The run's bytes are consumed, so the next literal packet starts after it.
            literalStart = i + run;
        }
        i += run;
    }
    flushLiterals(count);
    // Trims to the bytes actually written; what out held before start is kept.
    out.resize(std::size_t(o - out.data()));
}

int WriteTiff(Stream& s, const Raster& picture, PictureParams& params, const WriteProgress& progress) {
    // Every offset, and the final header patch, is relative to this position.
    const std::uint64_t origin = s.position();
    const int w = picture.width(), h = picture.height();
    int bps = params.bitsPerSample, spp = params.samplesPerPixel;
    // Record bytes past the last list position are clamped to it: photometric to CieLab (7),
    // compression to PackBits (8).
    auto ph = TiffPhotometric(std::min<int>(params.tiffPhotometric, 7));
    auto cm = TiffCompression(std::min<int>(params.tiffCompression, 8));

    const bool bilevel = bps == 1 && spp == 1;
    Raster converted;
    // Bilevel output is converted to black and white. Every other kind reads a Bgr24 view, which
    // is either the picture itself or a copy held in converted for the whole call.
    const Raster& image = bilevel ? (converted = ConvertToBlackWhite(picture)) : As24BitView(picture, converted);
    Raster indexed;
    // A single sample of 2 to 8 bits becomes a palette picture of 2^bps colours (16 for 4 bits).
    // Only LZW and PackBits are kept for it; any other compression, the fax codes included,
    // becomes uncompressed.
    if (spp == 1 && bps >= 2 && bps <= 8) {
        ph = TiffPhotometric::RgbPalette;
        indexed = QuantizeToPalette(image, 1 << bps);
        if (cm != TiffCompression::Lzw && cm != TiffCompression::PackBits) cm = TiffCompression::Uncompressed;
    }
    // Contradictory choices are reconciled. Palette with several samples becomes RGB, and more
    // than 8 bits becomes 8-bit RGB. Grey with three 8-bit samples becomes RGB, and one-bit
    // single-sample RGB becomes BlackIsZero.
    if (ph == TiffPhotometric::RgbPalette && spp > 1) ph = TiffPhotometric::Rgb;
    if (bps > 8) spp = 3, bps = 8, ph = TiffPhotometric::Rgb;
    if (IsGray(ph) && bps == 8 && spp == 3) ph = TiffPhotometric::Rgb;
    if (ph == TiffPhotometric::Rgb && spp == 1 && bps == 1) ph = TiffPhotometric::BlackIsZero;

    // Kind decides the row layout and the tags below; bilevel takes precedence over any
    // photometric choice.
    Kind kind = Kind::Rgb;
    if (bilevel) kind = Kind::Bilevel;
    else if (IsGray(ph)) kind = Kind::Gray;
    else if (ph == TiffPhotometric::RgbPalette && !indexed.empty()) kind = Kind::Palette;
    else if (ph == TiffPhotometric::Cmyk) kind = Kind::Cmyk, spp = 4;
    else if (ph == TiffPhotometric::CieLab) kind = Kind::CieLab;
    // A palette choice without a palette picture (a single sample wider than 8 bits was
    // turned into RGB above, so only odd records get here) is written as RGB.
    if (kind == Kind::Rgb || kind == Kind::CieLab) spp = 3;
    // Grey is always written as one 8-bit sample, whatever bps the record asked for.
    if (kind == Kind::Gray) spp = 1, bps = 8;

    std::uint16_t compression = kNone;
    std::uint32_t t4options = 0;
    bool fax = false;
    FaxCoding faxCoding = FaxCoding::ModifiedHuffman;
    // Maps list positions to TIFF Compression codes; Group 3 2D also sets T4Options bit 0, which
    // marks 2D coding.
    switch (cm) {
    case TiffCompression::Ccitt1D: fax = true, compression = kModifiedHuffman; break;
    case TiffCompression::G3Fax1D: fax = true, compression = kGroup3, faxCoding = FaxCoding::Group3OneD; break;
    case TiffCompression::G3Fax2D:
        fax = true, compression = kGroup3, t4options = 1, faxCoding = FaxCoding::Group3TwoD;
        break;
    case TiffCompression::G4Fax: fax = true, compression = kGroup4, faxCoding = FaxCoding::Group4; break;
    case TiffCompression::Lzw: compression = kLzw; break;
    case TiffCompression::PackBits: compression = kPackBits; break;
    default: compression = kNone; break;
    }
    // The fax codes take one bit per pixel only, so any other picture with a fax choice is written
    // as uncompressed RGB, and the record is changed to say so.
    if (fax && !bilevel) {
        fax = false, compression = kNone, t4options = 0;
        kind = Kind::Rgb, spp = 3;
        cm = TiffCompression::Uncompressed;
    } else if (cm == TiffCompression::OldJpeg || cm == TiffCompression::Jpeg) {
        cm = TiffCompression::Uncompressed;
    }
    // Only LZW-coded RGB gets the horizontal predictor; rows of every other kind are coded as they
    // are.
    const bool predictor = compression == kLzw && kind == Kind::Rgb;
    if (kind == Kind::Rgb && ph != TiffPhotometric::TransparencyMask && ph != TiffPhotometric::YCbCr) ph = TiffPhotometric::Rgb;
    // Fax rows are written inverted below and so are labelled WhiteIsZero; plain bilevel rows keep
    // their bits and are labelled BlackIsZero.
    if (kind == Kind::Bilevel) ph = fax ? TiffPhotometric::WhiteIsZero : TiffPhotometric::BlackIsZero;

    // The resolved choices go back to the record, so the caller sees what was actually written.
    params.tiffPhotometric = std::uint8_t(ph);
    params.tiffCompression = std::uint8_t(cm);
    params.samplesPerPixel = kind == Kind::Bilevel ? 1 : spp;
    params.bitsPerSample = kind == Kind::Bilevel ? 1 : kind == Kind::Palette ? bps : 8;

    // Header placeholder, patched with the directory offset at the end.
    s.write("II", 2);
    // II marks little-endian order and 42 is the TIFF magic number; the zero that follows is the
    // directory offset, which stays zero when the write is aborted.
    s.writeU16(42);
    s.writeU32(0);

    Directory dir(s, origin);
    dir.put(kImageWidth, kLong, 1, std::uint32_t(w));
    dir.put(kImageLength, kLong, 1, std::uint32_t(h));
    // BitsPerSample for three or four samples is out of line, so it lands before the strip data.
    switch (kind) {
    case Kind::Bilevel: dir.shorts(kBitsPerSample, {1}); break;
    case Kind::Gray: dir.shorts(kBitsPerSample, {8}); break;
    case Kind::Palette: dir.shorts(kBitsPerSample, {std::uint16_t(bps)}); break;
    case Kind::Cmyk: dir.shorts(kBitsPerSample, {8, 8, 8, 8}); break;
    default: dir.shorts(kBitsPerSample, {8, 8, 8}); break;
    }
    dir.put(kCompression, kShort, 1, compression);
    // TIFF PhotometricInterpretation codes: 0 WhiteIsZero, 1 BlackIsZero, 2 RGB, 3 palette, 5
    // separated (CMYK), 8 CIE Lab.
    std::uint16_t photometricValue = 2;
    switch (kind) {
    case Kind::Bilevel: photometricValue = fax ? 0 : 1; break;
    case Kind::Gray: photometricValue = 1; break;
    case Kind::Palette: photometricValue = 3; break;
    case Kind::Cmyk: photometricValue = 5; break;
    case Kind::CieLab: photometricValue = 8; break;
    case Kind::Rgb: photometricValue = 2; break;
    }
    dir.put(kPhotometric, kShort, 1, photometricValue);
    // Texts of four or more bytes, zero included, are written here, ahead of the strip.
    dir.text(kDocumentName, params.tiffDocumentName);
    dir.text(kImageDescription, params.tiffImageDescription);

    // The strip.
    const std::uint32_t stripAt = dir.here();
    // The image is one strip of h rows starting at stripAt.
    dir.put(kStripOffsets, kLong, 1, stripAt);
    const int samples = kind == Kind::Cmyk ? 4 : (kind == Kind::Rgb || kind == Kind::CieLab) ? 3 : 1;
    std::size_t rowBytes = 0;
    switch (kind) {
    // Example: 10 bilevel pixels take 2 bytes, and 5 pixels at 4 bits take (20 + 7) / 8 = 3. Ten
    // RGB or Lab pixels take 30 bytes, and ten CMYK pixels take 40.
    case Kind::Bilevel: rowBytes = std::size_t(w + 7) / 8; break;
    case Kind::Palette: rowBytes = (std::size_t(bps) * w + 7) / 8; break;
    default: rowBytes = std::size_t(w) * samples; break;
    }
    std::vector<std::uint8_t> row(rowBytes);
    // Only PackBits gathers rows here; LZW and fax output go straight to the stream.
    PendingRows encoded(s);
    TiffLzwEncoder* lzwState = nullptr;
    std::unique_ptr<FaxEncoder> faxEncoder;
    if (fax) faxEncoder = std::make_unique<FaxEncoder>(faxCoding, w);
    RowProgress rows(progress, h);
    struct LzwGuard { // releases the encoder state when the strip ends early
        TiffLzwEncoder*& state;
        ~LzwGuard() {
            if (!state) return;
            // The closing bytes of an abandoned strip go to a throwaway stream, and errors are
            // swallowed because a destructor must not throw.
            MemoryStream sink;
            try { TiffLzwCompress(nullptr, 0, sink, state); } catch (...) {}
        }
    } lzwGuard{lzwState};

    for (int y = 0; y < h; ++y) {
        // An abort before a row still writes the PackBits rows gathered so far, then returns 0
        // without a directory.
        if (rows.aborted()) return encoded.write(), 0;
        // Palette rows come from the quantized picture; every other kind reads the bilevel or
        // Bgr24 image.
        const std::uint8_t* src = (kind == Kind::Palette ? indexed : image).scanLine(y);
        switch (kind) {
        case Kind::Bilevel:
            // Source bytes hold eight packed pixels each; fax rows are inverted to match their
            // WhiteIsZero label.
            for (std::size_t i = 0; i < rowBytes; ++i) row[i] = fax ? std::uint8_t(~src[i]) : src[i];
            // Bits past the last pixel are cleared: for w = 10 the mask is 0xC0, which keeps the
            // two pixels of the last byte.
            if (w & 7) row[rowBytes - 1] &= std::uint8_t(0xFF << (8 - (w & 7)));
            break;
        case Kind::Palette:
            // 8-bit indices take one byte each and are copied as they are; narrower ones are
            // packed most significant bit first.
            if (bps == 8) {
                std::copy(src, src + w, row.begin());
            } else {
                std::fill(row.begin(), row.end(), 0);
                std::size_t bit = 0;
                for (int x = 0; x < w; ++x, bit += std::size_t(bps)) {
                    // Example with bps = 4: pixel 1 with index 10 starts at bit 4 and sets bits 4
                    // and 6, making the low nibble of row[0] 0xA.
                    const unsigned v = unsigned(indexed.pixelIndex(x, y)) & ((1u << bps) - 1);
                    for (int k = bps - 1; k >= 0; --k) {
                        const std::size_t b = bit + std::size_t(bps - 1 - k);
                        if ((v >> k) & 1) row[b >> 3] |= std::uint8_t(0x80 >> (b & 7));
                    }
                }
            }
            break;
        case Kind::Gray:
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* p = src + 3 * std::size_t(x);
                // Source bytes are B, G, R, so this weighs red 21%, green 71% and blue 8%: pure
                // red 255 gives 53.
                row[std::size_t(x)] = std::uint8_t((21 * p[2] + 71 * p[1] + 8 * p[0]) / 100);
            }
            break;
        case Kind::Rgb: {
            // The Bgr24 source is written in TIFF's R, G, B order.
            std::uint8_t* q = row.data();
            if (predictor) {
                // Each channel less the same channel of the pixel to the left (0 for the first),
                // both read from the source, so no pixel waits for the one before it.
                if (w > 0) q[0] = src[2], q[1] = src[1], q[2] = src[0];
                for (int x = 1; x < w; ++x) {
                    const std::uint8_t* p = src + 3 * std::size_t(x);
                    std::uint8_t* o = q + 3 * std::size_t(x);
                    // p[-1], p[-2] and p[-3] are the red, green and blue of the left pixel; red 10
                    // then 7 gives 7 - 10 = 253 modulo 256.
                    o[0] = std::uint8_t(p[2] - p[-1]), o[1] = std::uint8_t(p[1] - p[-2]), o[2] = std::uint8_t(p[0] - p[-3]);
                }
            } else {
                for (int x = 0; x < w; ++x, src += 3, q += 3) q[0] = src[2], q[1] = src[1], q[2] = src[0];
            }
            break;
        }
        case Kind::Cmyk:
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* p = src + 3 * std::size_t(x);
                // m is the brightest channel and K = 255 - m; each ink is 255 minus its channel
                // scaled by 255/m, and m is raised to 1 to avoid dividing by zero. RGB (200, 100,
                // 0) gives C 0, M 128, Y 255, K 55.
                int m = std::max({p[0], p[1], p[2]});
                if (m == 0) m = 1;
                std::uint8_t* q = &row[4 * std::size_t(x)];
                q[0] = std::uint8_t(255 - p[2] * 255 / m);
                q[1] = std::uint8_t(255 - p[1] * 255 / m);
                q[2] = std::uint8_t(255 - p[0] * 255 / m);
                q[3] = std::uint8_t(255 - m);
            }
            break;
        case Kind::CieLab:
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* p = src + 3 * std::size_t(x);
                // ToLab takes red, green, blue, hence the reversed source bytes.
                ToLab(p[2], p[1], p[0], &row[3 * std::size_t(x)]);
            }
            break;
        }
        switch (compression) {
        // The encoder state in lzwState persists between calls for the whole strip.
        case kLzw: TiffLzwCompress(row.data(), int(rowBytes), s, lzwState); break;
        case kPackBits:
            // Coded rows build up and go out in blocks once about 64 KiB are gathered.
            EncodePackBitsRow(row.data(), int(rowBytes), encoded.bytes());
            encoded.writeIfFull();
            break;
        case kModifiedHuffman:
        case kGroup3:
        case kGroup4: {
            faxEncoder->addRow(row.data());
            // Whole bytes go out as rows are coded, so the strip never sits in memory.
            auto& done = faxEncoder->bytes();
            s.write(done.data(), done.size());
            done.clear();
            break;
        }
        // Uncompressed rows go straight to the stream.
        default: s.write(row.data(), rowBytes); break;
        }
        // Same early exit as above, noticed after the row was written.
        if (!rows.next()) return encoded.write(), 0;
    }
    // The pending PackBits bytes and the closing LZW and fax bytes must all reach the stream
    // before stripBytes is measured.
    encoded.write();
    // A call with no data ends the LZW strip.
    if (compression == kLzw) TiffLzwCompress(nullptr, 0, s, lzwState);
    if (fax) {
        // finish hands back the fax bytes still held back.
        auto& rest = faxEncoder->finish();
        s.write(rest.data(), rest.size());
    }
    // The strip's byte count is everything written since stripAt.
    const std::uint32_t stripBytes = dir.here() - stripAt;

    // These tags are decided after the strip, so their out-of-line values follow it.
    dir.put(kSamplesPerPixel, kShort, 1, std::uint32_t(samples));
    dir.put(kRowsPerStrip, kLong, 1, std::uint32_t(h));
    dir.put(kStripByteCounts, kLong, 1, stripBytes);
    // A negative dpi becomes 0; the resolution is whole pixels per inch, matching ResolutionUnit 2
    // below.
    dir.rational(kXResolution, std::uint32_t(std::max(params.dpiX, 0)), 1);
    dir.rational(kYResolution, std::uint32_t(std::max(params.dpiY, 0)), 1);
    dir.text(kPageName, params.tiffPageName);
    // Positions keep four decimals: 1.25 becomes 12500/10000.
    dir.rational(kXPosition, std::uint32_t(std::lround(params.tiffXPosition * 10000)), 10000);
    dir.rational(kYPosition, std::uint32_t(std::lround(params.tiffYPosition * 10000)), 10000);
    // T4Options is written only with Group 3: 1 for 2D coding, 0 for 1D.
    if (compression == kGroup3) dir.put(kT4Options, kLong, 1, t4options);
    dir.put(kResolutionUnit, kShort, 1, kInch);
    // PageNumber is left out when both numbers are zero; otherwise its two shorts fit inline.
    if (params.tiffPageNumber != 0 || params.tiffPageCount != 0)
        dir.shorts(kPageNumber, {std::uint16_t(params.tiffPageNumber), std::uint16_t(params.tiffPageCount)});
    if (predictor) dir.put(kPredictor, kShort, 1, kHorizontalDifferencing);
    // The ColorMap holds 2^bps reds, then as many greens, then as many blues, each 16 bits, so a
    // component of 255 becomes 65280. Entries beyond the palette stay zero.
    if (kind == Kind::Palette) {
        const int entries = 1 << bps;
        std::vector<std::uint16_t> map(std::size_t(entries) * 3, 0);
        const auto& pal = indexed.palette();
        for (std::size_t i = 0; i < pal.size() && i < std::size_t(entries); ++i) {
            map[i] = std::uint16_t(RedOf(pal[i]) * 256);
            map[std::size_t(entries) + i] = std::uint16_t(GreenOf(pal[i]) * 256);
            map[2 * std::size_t(entries) + i] = std::uint16_t(BlueOf(pal[i]) * 256);
        }
        dir.shorts(kColorMap, map);
    }
    // The directory goes after everything else. The offset field at origin+4 is then patched, and
    // the stream is returned to the end so the caller continues after the file.
    const std::uint32_t dirAt = dir.finish();
    const std::uint64_t end = s.position();
    s.seek(origin + 4);
    s.writeU32(dirAt);
    s.seek(end);
    return 1;
}

} // namespace kv
