// PNM decoding: the header tokens (with comments), then plain or raw samples scaled
// from maxval to 8 bits.
#include "formats/pnm/pnm_reader.h"

#include "formats/decoder_common.h"
#include "formats/picture_loader.h"

#include <algorithm>
#include <cctype>

namespace kv {

namespace {

// Used in every DecodeFail message from this decoder.
constexpr const char* kFormat = "PNM";

// Keeps one position shared by the header tokens and the plain samples, so the pixel loop's plain
// reads continue right where the header ended.
class PnmScanner {
public:
    PnmScanner(const std::uint8_t* p, std::size_t n) : p_(p), n_(n) {}
    void skipSpaceAndComments() {
        while (pos_ < n_) {
            // A '#' runs to the line end; the newline is then consumed on the next pass as white
            // space, so a comment may sit between any two tokens.
            if (p_[pos_] == '#') {
                while (pos_ < n_ && p_[pos_] != '\n' && p_[pos_] != '\r') ++pos_;
            } else if (std::isspace(p_[pos_])) {
                ++pos_;
            } else {
                break;
            }
        }
    }
    // A decimal number; `oneDigit` reads a single digit (plain PBM allows "0101").
    std::uint32_t number(bool oneDigit = false) {
        skipSpaceAndComments();
        // A missing token, a sign or any other non-digit stops decoding here instead of yielding
        // 0.
        if (pos_ >= n_ || !std::isdigit(p_[pos_])) DecodeFail(kFormat, "number expected");
        std::uint64_t v = 0;
        do {
            v = v * 10 + (p_[pos_++] - '0');
            // Checked after every digit in 64 bits, so 4294967295 is accepted and 4294967296
            // fails.
            if (v > 0xFFFFFFFFu) DecodeFail(kFormat, "number too large");
        } while (!oneDigit && pos_ < n_ && std::isdigit(p_[pos_]));
        return std::uint32_t(v);
    }
    std::size_t pos() const { return pos_; }
    void advance(std::size_t k) { pos_ += k; }
    std::size_t left() const { return n_ - pos_; }

private:
    const std::uint8_t* p_;
    std::size_t n_;
    std::size_t pos_ = 0;
};

} // namespace

Raster DecodePnm(const std::uint8_t* data, std::size_t size, PictureParams& params) {
    // The second byte picks the variant: P1 to P3 are plain text and P4 to P6 raw; P1 and P4 are
    // bitmaps, P3 and P6 colour.
    if (size < 3 || data[0] != 'P' || data[1] < '1' || data[1] > '6') DecodeFail(kFormat, "not a PNM file");
    const int kind = data[1] - '0';
    const bool raw = kind >= 4, bitmap = kind == 1 || kind == 4, colour = kind == 3 || kind == 6;
    PnmScanner s(data, size);
    s.advance(2);
    const std::uint32_t w = s.number(), h = s.number();
    // Bitmaps carry no maxval token; 1 lets the shared check and scaling treat them like the
    // others.
    const std::uint32_t maxval = bitmap ? 1 : s.number();
    if (maxval == 0 || maxval > 65535) DecodeFail(kFormat, "invalid maxval");
    if (raw) {
        if (s.left() == 0 || !std::isspace(data[s.pos()])) DecodeFail(kFormat, "header is truncated");
        s.advance(1); // exactly one white-space character before raw samples
    }
    const int channels = colour ? 3 : 1;
    // Above 255 each raw sample takes two bytes, read big-endian below.
    const int sampleBytes = maxval > 255 ? 2 : 1;
    // Smallest input the samples can take: raw rows, or one character per plain sample
    // (PBM) or a digit and a separator (the others).
    const double perPixel = raw ? (bitmap ? 1.0 / 8 : double(channels * sampleBytes)) : bitmap ? 1.0 : 2.0 * channels - 0.01;
    CheckPictureBudget(kFormat, w, h, 8, s.left(), 1.0 / perPixel);
    if (raw) {
        // Raw bitmap rows are padded to whole bytes: a width of 10 needs 2 bytes per row.
        const std::uint64_t need = bitmap ? (std::uint64_t(w) + 7) / 8 * h : std::uint64_t(w) * h * channels * sampleBytes;
        if (need > s.left()) DecodeFail(kFormat, "pixel data is truncated");
    }

    Raster out(int(w), int(h), bitmap ? PixelFormat::Indexed1 : PixelFormat::Bgr24);
    // Index 1 is black, as a 1 bit is in PBM, so raw bitmap rows are copied unchanged.
    if (bitmap) out.palette() = {kWhite, kBlack};
    auto scale = [&](std::uint32_t v) {
        if (v > maxval) v = maxval;
        // Rounds to nearest: with maxval 1000 a sample of 500 gives (127500 + 500) / 1000 = 128.
        // Plain samples above maxval are clamped first; 65535 * 255 still fits in 32 bits.
        return std::uint8_t((v * 255u + maxval / 2) / maxval);
    };
    const std::uint8_t* p = data + s.pos();
    for (std::uint32_t y = 0; y < h; ++y) {
        if (bitmap && raw) {
            std::copy_n(p, (w + 7) / 8, out.scanLine(int(y)));
            p += (w + 7) / 8;
            continue;
        }
        for (std::uint32_t x = 0; x < w; ++x) {
            if (bitmap) {
                out.setPixelIndex(int(x), int(y), s.number(true) ? 1 : 0);
                continue;
            }
            std::uint8_t c[3];
            for (int k = 0; k < channels; ++k) {
                std::uint32_t v;
                if (raw) {
                    v = sampleBytes == 2 ? Be16(p) : *p;
                    p += sampleBytes;
                } else {
                    v = s.number();
                }
                c[k] = scale(v);
            }
            // Grey samples are repeated into all three channels.
            if (channels == 1) c[1] = c[2] = c[0];
            PutBgr(out, int(x), int(y), c[0], c[1], c[2]);
        }
    }
    // Reports 16 bits for two-byte samples, although the raster keeps 8 bits per channel.
    params.bitsPerSample = bitmap ? 1 : sampleBytes * 8;
    params.samplesPerPixel = channels;
    return out;
}

} // namespace kv
