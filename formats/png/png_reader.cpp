// PNG decoding through libpng with a memory read callback. libpng's error handler jumps
// back (its own longjmp) and the text becomes an LoadError; C++ objects live outside.
#include "formats/png/png_reader.h"

#include "formats/decoder_common.h"
#include "formats/picture_loader.h"
#include "formats/png/png_memory_input.h"

#include <csetjmp>
#include <cstring>
#include <vector>

#include <png.h>

namespace kv {

namespace {

constexpr const char* kFormat = "PNG";
// Deflate expands at most about 1032 times.
constexpr double kMaxInflateRatio = 1040.0;

struct PngJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngMemoryInput input{.truncated = "Read Error: file is truncated"};
    // What the header says, filled by ReadInfo.
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, channels = 0, interlace = 0;
    bool hasPhys = false;
    png_uint_32 physX = 0, physY = 0;
    int physUnit = 0;
    std::vector<BgrTriple>* palette = nullptr;
};

bool ReadInfo(PngJob& job) {
    if (setjmp(png_jmpbuf(job.png))) return false;
    png_read_info(job.png, job.info);
    job.width = png_get_image_width(job.png, job.info);
    job.height = png_get_image_height(job.png, job.info);
    job.bitDepth = png_get_bit_depth(job.png, job.info);
    job.colorType = png_get_color_type(job.png, job.info);
    job.channels = png_get_channels(job.png, job.info);
    job.interlace = png_get_interlace_type(job.png, job.info);
    job.hasPhys = png_get_pHYs(job.png, job.info, &job.physX, &job.physY, &job.physUnit) != 0;
    if (job.colorType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp pal = nullptr;
        int n = 0;
        if (png_get_PLTE(job.png, job.info, &pal, &n))
            for (int i = 0; i < n; ++i) job.palette->push_back({pal[i].blue, pal[i].green, pal[i].red});
    }
    // Everything to 8-bit RGBA.
    png_set_expand(job.png);
    png_set_strip_16(job.png);
    png_set_gray_to_rgb(job.png);
    png_set_add_alpha(job.png, 0xFF, PNG_FILLER_AFTER);
    // No interlace handling: libpng hands out the rows of each Adam7 pass as they are, and
    // each pixel goes straight to its place in the picture, so no whole-picture buffer is
    // needed besides the picture itself.
    png_read_update_info(job.png, job.info);
    return true;
}

// Puts `count` RGBA pixels over white at x0, x0 + dx, ... of row y.
void PutRow(Raster& out, int y, int x0, int dx, const std::uint8_t* s, int count) {
    std::uint8_t* d = out.scanLine(y) + 3 * std::size_t(x0);
    const std::size_t step = 3 * std::size_t(dx);
    for (int i = 0; i < count; ++i, s += 4, d += step) {
        const int a = s[3];
        // Over white: c * a + 255 * (1 - a), rounded.
        d[2] = std::uint8_t((s[0] * a + 255 * (255 - a) + 127) / 255);
        d[1] = std::uint8_t((s[1] * a + 255 * (255 - a) + 127) / 255);
        d[0] = std::uint8_t((s[2] * a + 255 * (255 - a) + 127) / 255);
    }
}

// Reads every row (of every pass when interlaced) into `out` through one row buffer.
bool ReadImage(PngJob& job, Raster& out, std::vector<std::uint8_t>& row) {
    if (setjmp(png_jmpbuf(job.png))) return false;
    const int w = int(job.width), h = int(job.height);
    if (job.interlace == PNG_INTERLACE_NONE) {
        for (int y = 0; y < h; ++y) {
            png_read_row(job.png, row.data(), nullptr);
            PutRow(out, y, 0, 1, row.data(), w);
        }
        return true;
    }
    // Adam7: first column, column step, first row, row step of each pass.
    static const int kPass[7][4] = {{0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8}, {2, 4, 0, 4},
                                    {0, 2, 2, 4}, {1, 2, 0, 2}, {0, 1, 1, 2}};
    for (const auto& p : kPass) {
        const int cols = (w - p[0] + p[1] - 1) / p[1], rows = (h - p[2] + p[3] - 1) / p[3];
        if (cols <= 0 || rows <= 0) continue; // libpng skips empty passes
        for (int r = 0; r < rows; ++r) {
            png_read_row(job.png, row.data(), nullptr);
            PutRow(out, p[2] + r * p[3], p[0], p[1], row.data(), cols);
        }
    }
    return true;
}

} // namespace

Raster DecodePng(const std::uint8_t* data, std::size_t size, PictureParams& params) {
    static const std::uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (size < 8 || std::memcmp(data, kSignature, 8) != 0) DecodeFail(kFormat, "not a PNG file");
    PngJob job;
    std::vector<BgrTriple> palette;
    job.palette = &palette;
    job.input.data = data;
    job.input.size = size;
    job.png = CreatePngReader(job.input);
    if (!job.png) DecodeFail(kFormat, "out of memory");
    job.info = png_create_info_struct(job.png);
    struct Cleanup {
        PngJob& job;
        ~Cleanup() { png_destroy_read_struct(&job.png, job.info ? &job.info : nullptr, nullptr); }
    } cleanup{job};
    if (!job.info) DecodeFail(kFormat, "out of memory");
    png_set_user_limits(job.png, 1u << 20, 1u << 20);
    png_set_chunk_malloc_max(job.png, 8u << 20); // compressed text and profiles cannot balloon
    if (!ReadInfo(job)) DecodeFail(kFormat, job.input.message);

    // The filtered rows at the file's own depth must be reachable from the data left.
    const double rawBits = double(job.bitDepth) * job.channels;
    CheckPictureBudget(kFormat, job.width, job.height, int(rawBits), size - job.input.pos, kMaxInflateRatio);
    Raster out(int(job.width), int(job.height));
    std::vector<std::uint8_t> row(std::size_t(job.width) * 4);
    if (!ReadImage(job, out, row)) DecodeFail(kFormat, job.input.message);

    params.bitsPerSample = job.bitDepth;
    params.samplesPerPixel = job.channels;
    if (job.hasPhys && job.physUnit == PNG_RESOLUTION_METER) {
        params.dpiX = DpiFromPixelsPerMetre(job.physX);
        params.dpiY = DpiFromPixelsPerMetre(job.physY);
    }
    if (!palette.empty()) {
        params.palette = palette;
        params.paletteCount = int(palette.size());
    }
    return out;
}

} // namespace kv
