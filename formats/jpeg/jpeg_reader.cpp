// JPEG decoding through libjpeg. Its error_exit jumps back here (setjmp) and the
// message becomes an LoadError; no C++ object lives inside the jumped-over frames.
#include "formats/jpeg/jpeg_reader.h"

#include "formats/decoder_common.h"
#include "formats/picture_loader.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace kv {

namespace {

constexpr const char* kFormat = "JPEG";
// Best case of baseline or progressive coding is about one bit per 8 x 8 block and
// component; 1024 pixels per input byte leaves room above that.
constexpr double kMaxPixelsPerByte = 1024.0;

struct JpegError {
    jpeg_error_mgr mgr;                  // libjpeg's part; must come first
    std::jmp_buf jump;                   // where error_exit returns to
    char message[JMSG_LENGTH_MAX] = {}; // the library's text of the fatal error
};

void ErrorExit(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->message);
    std::longjmp(e->jump, 1);
}
void SilentMessage(j_common_ptr, int) {}

struct JpegJob {
    jpeg_decompress_struct info;
    JpegError error;
    bool created = false;
};

bool ReadHeader(JpegJob& job, const std::uint8_t* data, std::size_t size) {
    job.info.err = jpeg_std_error(&job.error.mgr);
    job.error.mgr.error_exit = ErrorExit;
    job.error.mgr.emit_message = SilentMessage;
    if (setjmp(job.error.jump)) return false;
    jpeg_create_decompress(&job.info);
    job.created = true;
    jpeg_mem_src(&job.info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&job.info, TRUE);
    if (job.info.jpeg_color_space == JCS_CMYK || job.info.jpeg_color_space == JCS_YCCK)
        job.info.out_color_space = JCS_CMYK;
    else if (job.info.jpeg_color_space == JCS_GRAYSCALE)
        job.info.out_color_space = JCS_GRAYSCALE;
    else
        job.info.out_color_space = JCS_RGB;
    return true;
}

// Decodes every row into `out` (already sized); `row` holds one output row.
bool DecodeRows(JpegJob& job, Raster& out, std::uint8_t* row) {
    if (setjmp(job.error.jump)) return false;
    jpeg_start_decompress(&job.info);
    const int w = int(job.info.output_width);
    const int comps = job.info.output_components;
    // Adobe files store CMYK inverted; plain CMYK files do not.
    const bool inverted = job.info.saw_Adobe_marker;
    JSAMPROW rows[1] = {row};
    while (job.info.output_scanline < job.info.output_height) {
        const int y = int(job.info.output_scanline);
        if (jpeg_read_scanlines(&job.info, rows, 1) != 1) break;
        std::uint8_t* d = out.scanLine(y);
        for (int x = 0; x < w; ++x, d += 3) {
            const std::uint8_t* s = row + std::size_t(x) * comps;
            if (comps == 1) {
                d[0] = d[1] = d[2] = s[0];
            } else if (comps == 3) {
                d[0] = s[2], d[1] = s[1], d[2] = s[0];
            } else {
                int c = s[0], m = s[1], yy = s[2], k = s[3];
                if (!inverted) c = 255 - c, m = 255 - m, yy = 255 - yy, k = 255 - k;
                d[2] = std::uint8_t((c * k + 127) / 255);
                d[1] = std::uint8_t((m * k + 127) / 255);
                d[0] = std::uint8_t((yy * k + 127) / 255);
            }
        }
    }
    jpeg_finish_decompress(&job.info);
    return true;
}

} // namespace

Raster DecodeJpeg(const std::uint8_t* data, std::size_t size, PictureParams& params) {
    JpegJob job;
    struct Cleanup {
        JpegJob& job;
        ~Cleanup() {
            if (job.created) jpeg_destroy_decompress(&job.info);
        }
    } cleanup{job};
    if (size < 2 || data[0] != 0xFF || data[1] != 0xD8) DecodeFail(kFormat, "not a JPEG file");
    if (!ReadHeader(job, data, size)) DecodeFail(kFormat, job.error.message);
    const std::int64_t w = job.info.image_width, h = job.info.image_height;
    CheckPictureBudget(kFormat, w, h, 8, size, kMaxPixelsPerByte);
    Raster out{int(w), int(h)};
    std::vector<std::uint8_t> row(std::size_t(w) * 4);
    const J_COLOR_SPACE space = job.info.jpeg_color_space;
    const int density = job.info.density_unit;
    const int dx = job.info.X_density, dy = job.info.Y_density;
    if (!DecodeRows(job, out, row.data())) DecodeFail(kFormat, job.error.message);

    params.bitsPerSample = 8;
    params.samplesPerPixel = space == JCS_GRAYSCALE ? 1 : (space == JCS_CMYK || space == JCS_YCCK) ? 4 : 3;
    if (density == 1) {
        params.dpiX = dx;
        params.dpiY = dy;
    } else if (density == 2) {
        params.dpiX = int(dx * 2.54 + 0.5);
        params.dpiY = int(dy * 2.54 + 0.5);
    }
    return out;
}

} // namespace kv
