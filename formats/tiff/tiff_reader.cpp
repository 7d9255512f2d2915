// TIFF decoding: the first IFD's tags, each strip or tile decompressed into the raw
// sample rows, the horizontal predictor undone, then the samples turned into colours.
#include "formats/tiff/tiff_reader.h"

#include "formats/decoder_common.h"
#include "formats/tiff/fax_codes.h"
#include "formats/picture_loader.h"

#include "core/limits.h"
#include "lzw/tiff_lzw.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace kv {

namespace {

// Passed to DecodeFail and CheckPictureBudget as the format name.
constexpr const char* kFormat = "TIFF";

enum TiffTag : std::uint16_t {
    kImageWidth = 256,
    kImageLength = 257,
    kBitsPerSample = 258,
    kCompression = 259,
    kPhotometric = 262,
    kFillOrder = 266,
    kStripOffsets = 273,
    kSamplesPerPixel = 277,
    kRowsPerStrip = 278,
    kStripByteCounts = 279,
    kXResolution = 282,
    kYResolution = 283,
    kPlanarConfig = 284,
    kT4Options = 292,
    kResolutionUnit = 296,
    kPredictor = 317,
    kColorMap = 320,
    kTileWidth = 322,
    kTileLength = 323,
    kTileOffsets = 324,
    kTileByteCounts = 325,
};

// Old and new JPEG only get a TiffCompressionIndex value; DecodeTiff rejects both before decoding.
enum TiffCompression : std::uint32_t {
    kNone = 1,
    kCcittRle = 2,
    kCcittT4 = 3,
    kCcittT6 = 4,
    kLzw = 5,
    kOldJpeg = 6,
    kJpeg = 7,
    kPackBits = 32773,
};

// The file with its byte order; every read is bounds-checked.
class TiffFile {
public:
    TiffFile(const std::uint8_t* p, std::size_t n, bool big) : p_(p), n_(n), big_(big) {}
    std::uint16_t u16(std::uint64_t off) const {
        need(off, 2);
        return big_ ? Be16(p_ + off) : Le16(p_ + off);
    }
    std::uint32_t u32(std::uint64_t off) const {
        need(off, 4);
        return big_ ? Be32(p_ + off) : Le32(p_ + off);
    }
    // Checks `off > n_` first so that `n_ - off` cannot wrap. With n_ = 100, off = 100 and len =
    // 1, the read fails.
    void need(std::uint64_t off, std::uint64_t len) const {
        if (off > n_ || len > n_ - off) DecodeFail(kFormat, "directory points past the end of the file");
    }
    std::size_t size() const { return n_; }
    const std::uint8_t* data() const { return p_; }

private:
    const std::uint8_t* p_;
    std::size_t n_;
    bool big_;
};

struct TiffEntry {
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    // Either the entry's own 4-byte value field or the offset read from it.
    std::uint64_t valueOffset = 0; // where the values are (inline or not)
};

// Returns 0 for unknown types; such entries never count as inline and `values` rejects them.
int TypeSize(std::uint16_t type) {
    switch (type) {
    case 1: case 2: case 6: case 7: return 1; // BYTE, ASCII, SBYTE, UNDEFINED
    case 3: case 8: return 2;                 // SHORT, SSHORT
    case 4: case 9: case 11: return 4;        // LONG, SLONG, FLOAT
    case 5: case 10: case 12: return 8;       // RATIONAL, SRATIONAL, DOUBLE
    default: return 0;
    }
}

// Only BYTE, SHORT and LONG are read. The whole array is bounds-checked before the vector is
// sized, so `count` is limited by the file size; 64-bit products keep a count near 2^32 from
// wrapping.
std::vector<std::uint32_t> values(const TiffFile& f, const TiffEntry& e) {
    const int ts = TypeSize(e.type);
    if (ts == 0 || (e.type != 1 && e.type != 3 && e.type != 4)) DecodeFail(kFormat, "unexpected tag type");
    f.need(e.valueOffset, std::uint64_t(e.count) * ts);
    std::vector<std::uint32_t> v(e.count);
    for (std::uint32_t i = 0; i < e.count; ++i) {
        const std::uint64_t o = e.valueOffset + std::uint64_t(i) * ts;
        v[i] = ts == 1 ? f.data()[o] : ts == 2 ? f.u16(o) : f.u32(o);
    }
    return v;
}

// Reads only the first RATIONAL and gives 0 for another type, an empty entry or a zero
// denominator.
double Rational(const TiffFile& f, const TiffEntry& e) {
    if (e.type != 5 || e.count < 1) return 0;
    const std::uint32_t num = f.u32(e.valueOffset), den = f.u32(e.valueOffset + 4);
    return den ? double(num) / den : 0;
}

// PackBits handed out row by row; a run may carry over into the next row.
class PackBitsRows {
public:
    // Run and literal counts persist between `row` calls, so a run split across rows continues in
    // the next one.
    PackBitsRows(const std::uint8_t* p, std::size_t n) : p_(p), n_(n) {}
    // Fills one row of `want` bytes; false when the data ends first.
    bool row(std::uint8_t* out, std::size_t want) {
        std::size_t o = 0;
        while (o < want) {
            if (run_ > 0) {
                const std::size_t k = std::min(run_, want - o);
                std::memset(out + o, runByte_, k);
                o += k;
                run_ -= k;
            } else if (literal_ > 0) {
                const std::size_t k = std::min({literal_, want - o, n_ - i_});
                // A literal cut off by the end of the data fails the row.
                if (k == 0) return false;
                std::memcpy(out + o, p_ + i_, k);
                o += k;
                i_ += k;
                literal_ -= k;
            } else {
                // A header byte c from 0 to 127 starts c + 1 literal bytes. From -127 to -1 it
                // repeats the next byte 1 - c times, so 0xFE gives 3 copies. -128 is skipped.
                if (i_ >= n_) return false;
                const int c = std::int8_t(p_[i_++]);
                if (c >= 0) {
                    literal_ = std::size_t(c) + 1;
                } else if (c != -128) {
                    if (i_ >= n_) return false;
                    runByte_ = p_[i_++];
                    run_ = std::size_t(1 - c);
                }
            }
        }
        return true;
    }

private:
    const std::uint8_t* p_;
    std::size_t n_, i_ = 0, run_ = 0, literal_ = 0;
    std::uint8_t runByte_ = 0;
};

// Compression 3 splits on T4Options bit 0. Uncompressed and unknown compressions both give 0.
std::uint8_t TiffCompressionIndex(std::uint32_t compression, std::uint32_t t4options) {
    switch (compression) {
    case kCcittRle: return 1;
    case kCcittT4: return (t4options & 1) ? 3 : 2;
    case kCcittT6: return 4;
    case kLzw: return 5;
    case kOldJpeg: return 6;
    case kJpeg: return 7;
    case kPackBits: return 8;
    default: return 0;
    }
}

} // namespace

// Only the first IFD is read. Every chunk is decoded row by row straight into the returned Raster,
// and `params` is filled in afterwards.
Raster DecodeTiff(const std::uint8_t* data, std::size_t size, PictureParams& params) {
    if (size < 8) DecodeFail(kFormat, "header is truncated");
    bool big;
    if (data[0] == 'I' && data[1] == 'I') big = false;
    else if (data[0] == 'M' && data[1] == 'M') big = true;
    else DecodeFail(kFormat, "not a TIFF file");
    const TiffFile f(data, size, big);
    if (f.u16(2) != 42) DecodeFail(kFormat, "not a TIFF file");
    const std::uint32_t ifd = f.u32(4);
    const int entries = f.u16(ifd);
    // Checks the whole entry table (12 bytes each) before any entry is read.
    f.need(ifd + 2, std::uint64_t(entries) * 12);
    std::map<std::uint16_t, TiffEntry> tags;
    for (int i = 0; i < entries; ++i) {
        const std::uint64_t o = ifd + 2 + std::uint64_t(i) * 12;
        TiffEntry e;
        e.type = f.u16(o + 2);
        e.count = f.u32(o + 4);
        const int ts = TypeSize(e.type);
        // Values of 4 bytes or fewer sit in the entry itself: a SHORT with count 2 is read at o +
        // 8, and with count 3 at the stored offset.
        e.valueOffset = (ts && std::uint64_t(e.count) * ts <= 4) ? o + 8 : f.u32(o + 8);
        // For a repeated tag, the later entry replaces the earlier one.
        tags[f.u16(o)] = e;
    }
    auto has = [&](TiffTag t) { return tags.count(t) != 0; };
    auto list = [&](TiffTag t) { return has(t) ? values(f, tags[t]) : std::vector<std::uint32_t>{}; };
    // Reads the whole array of values and keeps its first one, or `fallback` when the tag is
    // absent or empty.
    auto one = [&](TiffTag t, std::uint32_t fallback) {
        const auto v = list(t);
        return v.empty() ? fallback : v[0];
    };

    // Missing sizes fall back to 0 and are rejected once the chunk layout has been read.
    const std::int64_t w = one(kImageWidth, 0), h = one(kImageLength, 0);
    const std::uint32_t spp = one(kSamplesPerPixel, 1);
    const std::vector<std::uint32_t> bpsList = list(kBitsPerSample);
    const std::uint32_t bps = bpsList.empty() ? 1 : bpsList[0];
    for (std::uint32_t b : bpsList)
        if (b != bps) DecodeFail(kFormat, "samples of different sizes are not supported");
    const std::uint32_t compression = one(kCompression, kNone);
    const std::uint32_t t4options = one(kT4Options, 0);
    const std::uint32_t fillOrder = one(kFillOrder, 1);
    const std::uint32_t planar = one(kPlanarConfig, 1);
    const std::uint32_t predictor = one(kPredictor, 1);
    const bool fax = compression == kCcittRle || compression == kCcittT4 || compression == kCcittT6;
    // Without the tag, fax images default to 0 (white is zero), three or more samples to RGB, and
    // the rest to 1.
    const std::uint32_t photometric = one(kPhotometric, fax ? 0 : spp >= 3 ? 2 : 1);

    if (spp == 0 || spp > 8) DecodeFail(kFormat, "unsupported samples per pixel");
    if (bps != 1 && bps != 2 && bps != 4 && bps != 8 && bps != 16)
        DecodeFail(kFormat, "unsupported bits per sample " + std::to_string(bps));
    if (planar != 1 && spp > 1) DecodeFail(kFormat, "separate sample planes are not supported");
    if (fax && (bps != 1 || spp != 1)) DecodeFail(kFormat, "fax coding needs one 1-bit sample");
    if (compression != kNone && compression != kPackBits && compression != kLzw && !fax)
        DecodeFail(kFormat, "unsupported compression " + std::to_string(compression));
    if (predictor == 2 && bps != 8 && bps != 16) DecodeFail(kFormat, "predictor needs 8 or 16-bit samples");
    const bool palette = photometric == 3, cmyk = photometric == 5, rgb = photometric == 2;
    if (!(photometric <= 1 || palette || rgb || cmyk)) DecodeFail(kFormat, "unsupported photometric " + std::to_string(photometric));
    if (rgb && spp < 3) DecodeFail(kFormat, "RGB needs three samples");
    if (cmyk && (spp < 4 || bps != 8)) DecodeFail(kFormat, "CMYK needs four 8-bit samples");
    if (palette && bps > 8) DecodeFail(kFormat, "palette pictures need 8 bits or fewer");

    // Chunks: strips or tiles.
    const bool tiled = has(kTileOffsets);
    std::int64_t chunkW = w, chunkH;
    std::vector<std::uint32_t> offsets, counts;
    if (tiled) {
        chunkW = one(kTileWidth, 0);
        chunkH = one(kTileLength, 0);
        offsets = list(kTileOffsets);
        counts = list(kTileByteCounts);
        // Tile rows must be whole bytes, so every tile column starts on a byte boundary of the
        // picture row.
        if (chunkW <= 0 || chunkH <= 0 || chunkW > (1 << 16) || chunkH > (1 << 16) || (chunkW * bps * spp) % 8)
            DecodeFail(kFormat, "invalid tile size");
    } else {
        // A missing RowsPerStrip (0xFFFFFFFF) is clamped to the height, making one strip.
        chunkH = std::min<std::int64_t>(one(kRowsPerStrip, 0xFFFFFFFFu), std::max<std::int64_t>(h, 1));
        // A RowsPerStrip of 0 also means one strip.
        if (chunkH <= 0) chunkH = h;
        offsets = list(kStripOffsets);
        counts = list(kStripByteCounts);
    }
    if (w <= 0 || h <= 0) DecodeFail(kFormat, "invalid image size");
    // Rounds up: a width of 100 with 64-pixel tiles gives 2 tiles across. The size check above
    // keeps the divisors positive.
    const std::int64_t across = (w + chunkW - 1) / chunkW, down = (h + chunkH - 1) / chunkH;
    if (std::int64_t(offsets.size()) < across * down) DecodeFail(kFormat, "too few strip or tile offsets");
    if (counts.size() < offsets.size()) {
        // Only uncompressed files may leave the counts out: each chunk is then full size.
        if (compression != kNone) DecodeFail(kFormat, "strip byte counts are missing");
        // Each count is clipped to the end of the file when read, so an uncompressed chunk runs as
        // far as the file allows.
        counts.assign(offsets.size(), 0xFFFFFFFFu);
    }
    // Sums only the bytes that really lie in the file for each chunk.
    std::uint64_t available = 0;
    for (std::int64_t i = 0; i < across * down; ++i)
        if (offsets[i] < size) available += std::min<std::uint64_t>(counts[i], size - offsets[i]);
    available = std::min<std::uint64_t>(available, size);

    const int pixelBits = int(bps * spp);
    // The ratio passed to CheckPictureBudget depends on the compression. For fax it grows with the
    // row size: a width of 1728 gives 8 x 216 + 8 = 1736.
    const double ratio = compression == kPackBits ? 64.0
                         : compression == kLzw    ? kMaxLzwPixelsPerByte
                         : fax                    ? 8.0 * double((chunkW + 7) / 8) + 8.0
                                                  : 1.0;
    if (fax && w > (1 << 16)) throw SizeError("Invalid TIFF file: fax rows too wide");
    // A picture of many chunks needs at least one byte in each of them.
    CheckPictureBudget(kFormat, w, h, pixelBits, available, ratio);
    // A tile is decoded whole even where it hangs over the picture's edge.
    if (tiled) CheckPictureBudget(kFormat, chunkW, chunkH, pixelBits, available, ratio);

    // Packed bytes per chunk row: 10 one-bit pixels give 2 bytes, and 10 pixels of three 8-bit
    // samples give 30.
    const std::size_t chunkRow = (std::size_t(chunkW) * pixelBits + 7) / 8;

    // Samples to colours.
    auto sampleAt = [&](const std::uint8_t* row, std::size_t i) -> std::uint32_t { // i-th sample of the row
        switch (bps) {
        case 16: return big ? Be16(row + 2 * i) : Le16(row + 2 * i);
        case 8: return row[i];
        default: {
            const std::size_t bit = i * bps;
            // Sub-byte samples are read MSB-first. With 4 bits, sample 3 starts at bit 12 and is
            // the low nibble of row[1].
            return (row[bit / 8] >> (8 - bps - bit % 8)) & ((1u << bps) - 1);
        }
        }
    };
    auto to8 = [&](std::uint32_t v) -> std::uint8_t {
        if (bps == 16) return std::uint8_t(v >> 8);
        // Stretches to 0..255: a 4-bit 8 becomes 8 x 255 / 15 = 136, and 8-bit values stay as they
        // are.
        return std::uint8_t(v * 255 / ((1u << bps) - 1));
    };

    std::vector<Rgb> map;
    if (palette) {
        const std::vector<std::uint32_t> cm = list(kColorMap);
        // The ColorMap holds all 2^bps reds, then all greens, then all blues.
        const std::size_t n = std::size_t(1) << bps;
        if (cm.size() < 3 * n) DecodeFail(kFormat, "colour map is missing or short");
        // 16-bit entries keep their high byte, as libtiff reads them: right for writers that
        // store c x 257 and for those that store c x 256.
        auto to8bit = [](std::uint32_t v) { return std::uint8_t(std::min<std::uint32_t>(v, 65535) >> 8); };
        for (std::size_t i = 0; i < n; ++i) map.push_back(MakeRgb(to8bit(cm[i]), to8bit(cm[n + i]), to8bit(cm[2 * n + i])));
    }

    // Every decoded row goes straight into the picture: no whole-picture buffer of raw
    // samples is kept beside it.
    const bool bilevel = bps == 1 && spp == 1 && !palette;
    // One-bit grey rows are kept packed as Indexed1. The palette is chosen so that photometric 0
    // shows a 0 bit as white, letting rows be copied without conversion.
    Raster out = bilevel ? Raster(int(w), int(h), PixelFormat::Indexed1) : Raster(int(w), int(h));
    if (bilevel)
        out.palette() = photometric == 0 ? std::vector<Rgb>{kWhite, kBlack} : std::vector<Rgb>{kBlack, kWhite};
    // Raster row pitch for DecodeFax. It is 0 for a one-row picture, where only one row is ever
    // written.
    const std::size_t outStride = h > 1 ? std::size_t(out.scanLine(1) - out.scanLine(0)) : 0;

    auto unpredict = [&](std::uint8_t* row) {
        if (predictor != 2) return;
        if (bps == 8) {
            // Adds each sample to the same sample of the pixel before, wrapping modulo 256: 10, 5,
            // 250 becomes 10, 15, 9.
            for (std::size_t i = spp; i < std::size_t(chunkW) * spp; ++i) row[i] = std::uint8_t(row[i] + row[i - spp]);
        } else {
            for (std::size_t i = spp; i < std::size_t(chunkW) * spp; ++i) {
                std::uint8_t* a = row + 2 * i;
                const std::uint8_t* b = row + 2 * (i - spp);
                // 16-bit samples are summed in the file's byte order and written back in that
                // order, wrapping modulo 65536.
                const std::uint16_t sum = std::uint16_t((big ? Be16(a) : Le16(a)) + (big ? Be16(b) : Le16(b)));
                a[big ? 0 : 1] = std::uint8_t(sum >> 8);
                a[big ? 1 : 0] = std::uint8_t(sum & 0xFF);
            }
        }
    };
    // One row of a chunk at (x0, y) of the picture; tiles are clipped at the edges.
    auto emit = [&](std::uint8_t* row, std::int64_t x0, std::int64_t y) {
        // Drops tile rows below the picture, and `count` clips columns past its right edge.
        if (y >= h) return;
        unpredict(row);
        const std::int64_t count = std::min<std::int64_t>(chunkW, w - x0);
        if (bilevel) {
            std::memcpy(out.scanLine(int(y)) + x0 / 8, row, std::size_t(count + 7) / 8);
            return;
        }
        for (std::int64_t x = 0; x < count; ++x) {
            const std::size_t s = std::size_t(x) * spp;
            const int px = int(x0 + x), py = int(y);
            if (palette) {
                const Rgb c = map[sampleAt(row, s)];
                PutBgr(out, px, py, RedOf(c), GreenOf(c), BlueOf(c));
            } else if (rgb) {
                PutBgr(out, px, py, to8(sampleAt(row, s)), to8(sampleAt(row, s + 1)), to8(sampleAt(row, s + 2)));
            } else if (cmyk) {
                // Converts with K inverted as k, giving channel = (255 - c) x k / 255 rounded. C =
                // 0 and K = 0 give 255; C = 255 gives 0. Samples after the fourth are ignored.
                const int k = 255 - int(row[s + 3]);
                auto ch = [&](int c) { return std::uint8_t(((255 - c) * k + 127) / 255); };
                PutBgr(out, px, py, ch(row[s]), ch(row[s + 1]), ch(row[s + 2]));
            } else {
                std::uint8_t v = to8(sampleAt(row, s));
                if (photometric == 0) v = std::uint8_t(255 - v);
                PutBgr(out, px, py, v, v, v);
            }
        }
    };

    // One row buffer serves every chunk, because `emit` consumes each row before the next is
    // decoded.
    std::vector<std::uint8_t> rowBuf(chunkRow);
    std::vector<std::uint8_t> chunk; // fax tiles only: the coding needs the whole tile
    for (std::int64_t cy = 0; cy < down; ++cy)
        for (std::int64_t cx = 0; cx < across; ++cx) {
            const std::size_t index = std::size_t(cy * across + cx);
            if (offsets[index] >= size) continue; // lies outside the file: stays blank
            const std::uint8_t* src = data + offsets[index];
            // Counts are clipped to the file's end, so a short file decodes as many rows as its
            // data holds.
            const std::size_t srcLen = std::min<std::uint64_t>(counts[index], size - offsets[index]);
            // The last strip is shorter; tiles always decode chunkH rows, and `emit` drops the
            // extra ones.
            const std::int64_t rows = tiled ? chunkH : std::min<std::int64_t>(chunkH, h - cy * chunkH);
            const std::int64_t x0 = cx * chunkW, y0 = cy * chunkH;
            switch (compression) {
            case kNone:
                // Stops at the first row whose bytes are not all present.
                for (std::int64_t r = 0; r < rows && std::size_t(r + 1) * chunkRow <= srcLen; ++r) {
                    std::memcpy(rowBuf.data(), src + std::size_t(r) * chunkRow, chunkRow);
                    emit(rowBuf.data(), x0, y0 + r);
                }
                break;
            case kPackBits: {
                PackBitsRows packed(src, srcLen);
                // One PackBits state serves the whole chunk, and decoding stops at the first row
                // the data cannot fill.
                for (std::int64_t r = 0; r < rows && packed.row(rowBuf.data(), chunkRow); ++r) emit(rowBuf.data(), x0, y0 + r);
                break;
            }
            case kLzw: {
                if (srcLen == 0) break;
                // One decoder state is shared by all rows of this chunk. The closing call with
                // null data follows the loop however it ends.
                TiffLzwDecoder* state = nullptr;
                for (std::int64_t r = 0; r < rows; ++r) {
                    const std::uint8_t* row = TiffLzwDecompress(src, int(chunkRow), state, srcLen);
                    if (!row) break;
                    std::memcpy(rowBuf.data(), row, chunkRow);
                    emit(rowBuf.data(), x0, y0 + r);
                }
                TiffLzwDecompress(nullptr, 0, state, 0);
                break;
            }
            default: {
                const FaxCoding coding = compression == kCcittRle ? FaxCoding::ModifiedHuffman
                                          : compression == kCcittT6 ? FaxCoding::Group4
                                          : (t4options & 1)         ? FaxCoding::Group3TwoD
                                                                    : FaxCoding::Group3OneD;
                // Strips of a bilevel picture decode in place into the Raster's scanlines. Tiles
                // and 1-bit palette strips go through `chunk` and `emit`.
                if (bilevel && !tiled) { // a strip's rows are the picture's rows
                    DecodeFax(coding, src, srcLen, int(chunkW), int(rows), fillOrder == 2, out.scanLine(int(y0)),
                              outStride);
                    break;
                }
                // Zeroed first, so rows that DecodeFax does not reach stay 0 but are not emitted;
                // only the `done` rows are.
                chunk.assign(chunkRow * std::size_t(rows), 0);
                const int done = DecodeFax(coding, src, srcLen, int(chunkW), int(rows), fillOrder == 2, chunk.data(), chunkRow);
                for (int r = 0; r < done; ++r) emit(chunk.data() + std::size_t(r) * chunkRow, x0, y0 + r);
                break;
            }
            }
        }

    params.bitsPerSample = int(bps);
    params.samplesPerPixel = int(spp);
    params.tiffCompression = TiffCompressionIndex(compression, t4options);
    // Photometric values above 6 are all reported as 7.
    params.tiffPhotometric = std::uint8_t(photometric <= 6 ? photometric : 7);
    const std::uint32_t unit = one(kResolutionUnit, 2);
    // Unit 3 is centimetres, so 118.11 dots per cm times 2.54 gives 300. Any unit other than 2 or
    // 3 gives a resolution of 0.
    const double factor = unit == 3 ? 2.54 : unit == 2 ? 1.0 : 0.0;
    if (has(kXResolution)) params.dpiX = int(Rational(f, tags[kXResolution]) * factor + 0.5);
    if (has(kYResolution)) params.dpiY = int(Rational(f, tags[kYResolution]) * factor + 0.5);
    // The palette is handed out with blue first, then green, then red.
    for (Rgb c : map) params.palette.push_back({BlueOf(c), GreenOf(c), RedOf(c)});
    params.paletteCount = int(map.size());
    return out;
}

} // namespace kv
