// JPEG 2000 decoding through OpenJPEG over a memory stream; the error callback keeps the
// library's last message for the LoadError.
#include "formats/jpeg2000/j2k_reader.h"

#include "formats/decoder_common.h"
#include "formats/picture_loader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include <openjpeg.h>

namespace kv {

namespace {

// Decodes a JPEG 2000 file or bare code stream held in memory into a Bgr24 raster. MemorySource
// feeds OpenJPEG through the three stream callbacks, and ErrorFn keeps the library's latest error
// text, which each failure hands to DecodeFail. The header is read and the size checked against
// the input's byte budget before the costly decode. Each output pixel then takes its samples from
// the components, scaled to 8 bits by To8, with sYCC turned into RGB.
constexpr const char* kFormat = "JPEG 2000";
// Empty packets cost a byte or so per precinct, so a flat picture can be tiny.
constexpr double kMaxPixelsPerByte = 65536.0;

// Read cursor over the caller's buffer; every callback keeps pos between 0 and size.
struct MemorySource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;
};

// Copies at most what remains. At the end it returns (OPJ_SIZE_T)-1, OpenJPEG's end-of-stream
// mark. Example: size 100, pos 90 and n 64 give 10 bytes, and the next call returns -1.
OPJ_SIZE_T ReadFn(void* buffer, OPJ_SIZE_T n, void* user) {
    auto* s = static_cast<MemorySource*>(user);
    if (s->pos >= s->size) return OPJ_SIZE_T(-1);
    const std::size_t k = std::min<std::size_t>(n, s->size - s->pos);
    std::memcpy(buffer, s->data + s->pos, k);
    s->pos += k;
    return k;
}
// Clamps at both ends and returns the distance actually moved: at pos 10, a skip of -25 returns
// -10.
OPJ_OFF_T SkipFn(OPJ_OFF_T n, void* user) {
    auto* s = static_cast<MemorySource*>(user);
    if (n < 0) {
        const std::size_t back = std::min<std::size_t>(std::size_t(-n), s->pos);
        s->pos -= back;
        return -OPJ_OFF_T(back);
    }
    const std::size_t k = std::min<std::size_t>(std::size_t(n), s->size - s->pos);
    s->pos += k;
    return OPJ_OFF_T(k);
}
// Accepts 0 through size inclusive, where size is the end.
OPJ_BOOL SeekFn(OPJ_OFF_T pos, void* user) {
    auto* s = static_cast<MemorySource*>(user);
    if (pos < 0 || std::size_t(pos) > s->size) return OPJ_FALSE;
    s->pos = std::size_t(pos);
    return OPJ_TRUE;
}

// Overwrites rather than appends, so only the latest error reaches the LoadError.
void ErrorFn(const char* msg, void* user) {
    auto* text = static_cast<std::string*>(user);
    *text = msg;
    while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) text->pop_back();
}
void QuietFn(const char*, void*) {}

// Signed data is shifted up by half its range (8-bit -128 becomes 0). Wider data drops low bits
// (12-bit 4095 >> 4 = 255). Narrower data is stretched (4-bit 7 gives 7*255/15 = 119).
std::uint8_t To8(int v, const opj_image_comp_t& c) {
    if (c.sgnd) v += 1 << (c.prec - 1);
    if (c.prec > 8) v >>= (c.prec - 8);
    else if (c.prec < 8) v = c.prec ? v * 255 / ((1 << c.prec) - 1) : 0;
    return std::uint8_t(std::clamp(v, 0, 255));
}

} // namespace

Raster DecodeJpeg2000(const std::uint8_t* data, std::size_t size, bool codeStream, PictureParams& params) {
    MemorySource src{data, size};
    std::string message = "the data cannot be decoded";
    opj_stream_t* stream = opj_stream_create(64 * 1024, OPJ_TRUE);
    opj_codec_t* codec = opj_create_decompress(codeStream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
    opj_image_t* image = nullptr;
    // Holds references, so the image that opj_read_header fills in later is also freed, on every
    // return or throw.
    struct Cleanup {
        opj_stream_t*& Stream;
        opj_codec_t*& Codec;
        opj_image_t*& image;
        ~Cleanup() {
            if (image) opj_image_destroy(image);
            if (Codec) opj_destroy_codec(Codec);
            if (Stream) opj_stream_destroy(Stream);
        }
    } cleanup{stream, codec, image};
    if (!stream || !codec) DecodeFail(kFormat, "out of memory");
    opj_stream_set_user_data(stream, &src, nullptr);
    opj_stream_set_user_data_length(stream, size);
    opj_stream_set_read_function(stream, ReadFn);
    opj_stream_set_skip_function(stream, SkipFn);
    opj_stream_set_seek_function(stream, SeekFn);
    opj_set_error_handler(codec, ErrorFn, &message);
    opj_set_warning_handler(codec, QuietFn, nullptr);
    opj_set_info_handler(codec, QuietFn, nullptr);

    opj_dparameters_t dp;
    opj_set_default_decoder_parameters(&dp);
    if (!opj_setup_decoder(codec, &dp)) DecodeFail(kFormat, message);
    if (!opj_read_header(stream, codec, &image) || !image) DecodeFail(kFormat, message);
    const std::int64_t w = std::int64_t(image->x1) - image->x0, h = std::int64_t(image->y1) - image->y0;
    if (image->numcomps == 0) DecodeFail(kFormat, "no components");
    // Runs before opj_decode, so an oversized header is refused before component buffers exist.
    // Bits per pixel count at most four components, so three give 24.
    CheckPictureBudget(kFormat, w, h, 8 * int(std::min<OPJ_UINT32>(image->numcomps, 4)), size, kMaxPixelsPerByte);
    if (!opj_decode(codec, stream, image)) DecodeFail(kFormat, message);
    opj_end_decompress(codec, stream);

    const int comps = int(image->numcomps);
    // Only the first three components are ever read. A prec above 31 is refused because To8 shifts
    // an int by prec - 1.
    for (int c = 0; c < comps && c < 3; ++c) {
        const auto& comp = image->comps[c];
        if (!comp.data || comp.dx == 0 || comp.dy == 0 || comp.prec == 0 || comp.prec > 31)
            DecodeFail(kFormat, "component " + std::to_string(c) + " was not decoded");
    }
    const bool colour = comps >= 3;
    const bool sycc = colour && image->color_space == OPJ_CLRSPC_SYCC;
    Raster out{int(w), int(h)};
    // Divides the canvas position by the subsampling step, clamped to the last column and row.
    // With dx 2 and zero origins, x 5 reads column 2.
    auto sample = [&](int c, int x, int y) -> int {
        const auto& comp = image->comps[c];
        // Subsampled components cover dx x dy pixels each.
        const std::int64_t cx = std::min<std::int64_t>((x + image->x0) / comp.dx - comp.x0, std::int64_t(comp.w) - 1);
        const std::int64_t cy = std::min<std::int64_t>((y + image->y0) / comp.dy - comp.y0, std::int64_t(comp.h) - 1);
        if (cx < 0 || cy < 0) return 0;
        return comp.data[cy * comp.w + cx];
    };
    for (int y = 0; y < int(h); ++y)
        for (int x = 0; x < int(w); ++x) {
            if (!colour) {
                const std::uint8_t v = To8(sample(0, x, y), image->comps[0]);
                PutBgr(out, x, y, v, v, v);
            } else if (sycc) {
                // Full-range YCbCr: Y 128 with neutral chroma gives grey 128, and Cr 255 gives R
                // of about 306, clipped to 255.
                const double yy = To8(sample(0, x, y), image->comps[0]), cb = To8(sample(1, x, y), image->comps[1]) - 128.0,
                             cr = To8(sample(2, x, y), image->comps[2]) - 128.0;
                auto clip = [](double v) { return std::uint8_t(std::clamp(std::lround(v), 0L, 255L)); };
                PutBgr(out, x, y, clip(yy + 1.402 * cr), clip(yy - 0.344136 * cb - 0.714136 * cr), clip(yy + 1.772 * cb));
            } else {
                PutBgr(out, x, y, To8(sample(0, x, y), image->comps[0]), To8(sample(1, x, y), image->comps[1]),
                       To8(sample(2, x, y), image->comps[2]));
            }
        }
    params.bitsPerSample = int(image->comps[0].prec);
    // Counts every component, including a fourth that is never drawn.
    params.samplesPerPixel = comps;
    return out;
}

} // namespace kv
