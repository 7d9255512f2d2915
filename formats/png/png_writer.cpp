// PNG output. libpng's errors longjmp back to the step that called it; a stream error
// inside the write callback is kept as an exception_ptr and re-thrown after the jump.
#include "formats/png/png_writer.h"

#include "core/errors.h"
#include "core/stream.h"
#include "palette/black_white.h"
#include "formats/picture_loader.h"
#include "palette/quantizer.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <exception>
#include <vector>

#include <png.h>

namespace kv {

namespace {

constexpr const char* kCreateError = "Error on creating PNG";
// The quantizer is limited to 255 colours because palette entry 0 is reserved for the background
// colour.
constexpr int kPaletteColours = 255; // entry 0 is the background

enum class Layout { Rgb, BlackWhite, Palette };

struct PngWriteJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    Stream* stream = nullptr;
    std::exception_ptr streamError;
};

// A C++ exception must not unwind through libpng's C frames. The stream error is stored instead,
// png_error jumps back to the calling step, and fail() rethrows the stored exception.
void WriteCallback(png_structp png, png_bytep data, png_size_t n) {
    auto* job = static_cast<PngWriteJob*>(png_get_io_ptr(png));
    try {
        job->stream->write(data, n);
    } catch (...) {
        job->streamError = std::current_exception();
        png_error(png, "write failed");
    }
}
void FlushCallback(png_structp) {}
// The message is dropped. The caller either rethrows a stored stream error or throws the generic
// creation error.
void ErrorCallback(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void WarningCallback(png_structp, png_const_charp) {}

struct Header {
    int width, height, depth, colourType, interlace, filter, level;
    png_uint_32 pixelsPerMetreX, pixelsPerMetreY;
    png_color palette[256];
    png_color_16 background;
    bool hasPalette;
};

// Each libpng call sits in its own small function with its own setjmp, so the jump always lands in
// a frame that is still live. A failure becomes a false return.
bool WriteHeader(PngWriteJob& job, const Header& h) {
    if (setjmp(png_jmpbuf(job.png))) return false;
    png_set_write_fn(job.png, &job, WriteCallback, FlushCallback);
    png_set_IHDR(job.png, job.info, png_uint_32(h.width), png_uint_32(h.height), h.depth, h.colourType, h.interlace,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // PLTE always has 256 entries. Any entry the quantizer did not fill stays zero, because head
    // was value-initialised.
    if (h.hasPalette) png_set_PLTE(job.png, job.info, h.palette, 256);
    png_set_pHYs(job.png, job.info, h.pixelsPerMetreX, h.pixelsPerMetreY, PNG_RESOLUTION_METER);
    png_set_filter(job.png, PNG_FILTER_TYPE_BASE, h.filter);
    png_set_bKGD(job.png, job.info, &h.background);
    png_set_compression_level(job.png, h.level);
    // zlib's largest hash memory: the same format and level, found matches sooner, for
    // 256 KiB more per write.
    png_set_compression_mem_level(job.png, 9);
    png_write_info(job.png, job.info);
    // Set after write_info so it affects only the pixel rows. Raster rows are blue-green-red, and
    // libpng swaps each one into RGB order.
    if (h.colourType == PNG_COLOR_TYPE_RGB) png_set_bgr(job.png);
    return true;
}

// png_set_interlace_handling returns 7 for Adam7 and 1 otherwise. Every image row is then handed
// over that many times.
bool PassCount(PngWriteJob& job, int& passes) {
    if (setjmp(png_jmpbuf(job.png))) return false;
    passes = png_set_interlace_handling(job.png);
    return true;
}

bool PutRow(PngWriteJob& job, png_const_bytep row) {
    if (setjmp(png_jmpbuf(job.png))) return false;
    png_write_row(job.png, row);
    return true;
}

bool WriteEnd(PngWriteJob& job) {
    if (setjmp(png_jmpbuf(job.png))) return false;
    png_write_end(job.png, job.info);
    return true;
}

// Converts dots per inch to pixels per metre, rounded; 0 or less falls back to kFallbackDpi.
// Example: 300 dpi gives 300 × 100 / 2.54 = 11811.02, stored as 11811.
png_uint_32 PixelsPerMetre(int dpi) {
    return png_uint_32(std::lround((dpi > 0 ? dpi : kFallbackDpi) * 100 / 2.54));
}

} // namespace

bool WritePng(Stream& s, const Raster& picture, const PictureParams& params, const WriteProgress& progress) {
    const int w = picture.width(), h = picture.height();
    Layout layout = Layout::Rgb;
    // One sample at 1 bit gives 1-bit grey, any other single sample gives an 8-bit palette, and
    // everything else is written as RGB.
    if (params.samplesPerPixel == 1) layout = params.bitsPerSample == 1 ? Layout::BlackWhite : Layout::Palette;

    Header head{};
    head.width = w, head.height = h;
    head.interlace = params.pngInterlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE;
    static const int kFilters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_PAETH};
    // Filter values above 2 are treated as PAETH. pngFilter is unsigned, so it cannot go below 0.
    head.filter = kFilters[std::min<int>(params.pngFilter, 2)];
    head.level = std::clamp<int>(params.pngCompression, 0, 9);
    head.pixelsPerMetreX = PixelsPerMetre(params.dpiX);
    head.pixelsPerMetreY = PixelsPerMetre(params.dpiY);

    Raster converted;
    // The palette layout never reads image; its rows come from indices.
    const Raster* image = &converted; // rows handed to libpng as they are (no copy of a 24-bit picture)
    std::vector<std::uint8_t> indices; // palette layout: the quantizer's index + 1 per pixel
    switch (layout) {
    case Layout::Rgb:
        image = &As24BitView(picture, converted);
        head.depth = 8, head.colourType = PNG_COLOR_TYPE_RGB;
        head.background.red = params.pngBackground.red;
        head.background.green = params.pngBackground.green;
        head.background.blue = params.pngBackground.blue;
        break;
    case Layout::BlackWhite:
        converted = ConvertToBlackWhite(picture);
        head.depth = 1, head.colourType = PNG_COLOR_TYPE_GRAY;
        head.background.gray = 0;
        break;
    case Layout::Palette: {
        const Raster& rgb = As24BitView(picture, converted);
        // 8 bits asks for 256 colours and is capped to 255, and 4 bits asks for 16. Out-of-range
        // depths are clamped to the range 1 to 8 first.
        const int colours = std::min(1 << std::clamp(params.bitsPerSample, 1, 8), kPaletteColours);
        const ColorQuantizer q(rgb, colours);
        head.depth = 8, head.colourType = PNG_COLOR_TYPE_PALETTE, head.hasPalette = true;
        head.palette[0] = {params.pngBackground.red, params.pngBackground.green, params.pngBackground.blue};
        const auto& pal = q.palette();
        for (std::size_t i = 0; i < pal.size() && i < std::size_t(kPaletteColours); ++i)
            head.palette[i + 1] = {RedOf(pal[i]), GreenOf(pal[i]), BlueOf(pal[i])};
        // The background colour is entry 0 itself, so the chunk names that entry.
        head.background.index = 0;
        indices = MapToIndices(q, rgb);
        // Adds one to every index so it points at the palette entries that were shifted up by one
        // to make room for the background.
        for (std::uint8_t& i : indices) ++i;
        break;
    }
    }

    PngWriteJob job;
    job.stream = &s;
    job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, ErrorCallback, WarningCallback);
    if (!job.png) throw WriteError(kCreateError);
    job.info = png_create_info_struct(job.png);
    // The structs are destroyed before anything is thrown. A stored stream error is preferred over
    // the generic creation error.
    auto fail = [&]() {
        png_destroy_write_struct(&job.png, &job.info);
        if (job.streamError) std::rethrow_exception(job.streamError);
        throw WriteError(kCreateError);
    };
    if (!job.info) fail();
    int passes = 1;
    if (!WriteHeader(job, head) || !PassCount(job, passes)) fail();

    // Progress counts h × passes steps. For example, 100 rows interlaced give 700.
    RowProgress rows(progress, h * passes);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < h; ++y) {
            // An abort skips png_write_end, so the stream keeps a file without its end chunk.
            if (rows.aborted()) {
                png_destroy_write_struct(&job.png, &job.info);
                return false;
            }
            // With interlace handling on, libpng wants every full row in each pass and picks out
            // that pass's pixels itself. That is why the same rows are offered passes times.
            png_const_bytep row = layout == Layout::Palette ? &indices[std::size_t(y) * w] : image->scanLine(y);
            if (!PutRow(job, row)) fail();
            rows.next();
        }
    if (!WriteEnd(job)) fail();
    png_destroy_write_struct(&job.png, &job.info);
    return true;
}

} // namespace kv
