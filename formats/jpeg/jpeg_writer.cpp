// JPEG output. libjpeg reports fatal errors through error_exit, which jumps back to the
// setjmp of the step that called it; the steps keep no C++ objects with destructors in
// their own frames, and a stream error is carried across the jump as an exception_ptr.
#include "formats/jpeg/jpeg_writer.h"

#include "core/errors.h"
#include "core/stream.h"
#include "formats/picture_loader.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <exception>
#include <vector>

#include <jpeglib.h>

namespace kv {

namespace {

// Compressed bytes gather here and go to the stream each time 64 KiB fill up.
constexpr std::size_t kBufferSize = 64 * 1024;
// Density unit 1 means dots per inch.
constexpr UINT8 kDotsPerInch = 1;

// All libjpeg state lives in this one object, which lives in WriteJpeg's frame and outside every
// setjmp step. info.client_data points back to it so the callbacks can find it.
struct JpegWriteJob {
    jpeg_compress_struct info{};
    jpeg_error_mgr errorMgr{};
    jpeg_destination_mgr dest{};
    std::jmp_buf jump{};                 // where error_exit and a failed stream write return to
    char message[JMSG_LENGTH_MAX] = {}; // the library's text of the fatal error
    Stream* stream = nullptr;
    std::vector<JOCTET> buffer;          // bytes on their way to the stream
    std::exception_ptr streamError;      // a stream write that failed inside the library
    // Tells Fail whether jpeg_destroy_compress is needed.
    bool created = false;
};

// Valid only after WriteJpeg has set client_data, which it does before any libjpeg call.
JpegWriteJob& JobOf(j_common_ptr cinfo) {
    return *static_cast<JpegWriteJob*>(cinfo->client_data);
}

// Formats the fatal message into the job, then jumps to the setjmp of whichever step is running:
// Start, PutRow or finish.
void ErrorExit(j_common_ptr cinfo) {
    JpegWriteJob& job = JobOf(cinfo);
    (*cinfo->err->format_message)(cinfo, job.message);
    std::longjmp(job.jump, 1);
}
void SilentMessage(j_common_ptr, int) {}

void InitDestination(j_compress_ptr cinfo) {
    JpegWriteJob& job = JobOf(reinterpret_cast<j_common_ptr>(cinfo));
    job.dest.next_output_byte = job.buffer.data();
    job.dest.free_in_buffer = job.buffer.size();
}
// A C++ exception must not unwind through libjpeg's C frames. So it is captured and carried out by
// longjmp, and Fail rethrows it.
void flush(JpegWriteJob& job, std::size_t n) {
    try {
        job.stream->write(job.buffer.data(), n);
    } catch (...) {
        job.streamError = std::current_exception();
        std::longjmp(job.jump, 1);
    }
}
// Called when the buffer is full; it writes the whole buffer and hands it back empty. Returning
// TRUE tells libjpeg not to suspend.
boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
    JpegWriteJob& job = JobOf(reinterpret_cast<j_common_ptr>(cinfo));
    flush(job, job.buffer.size());
    job.dest.next_output_byte = job.buffer.data();
    job.dest.free_in_buffer = job.buffer.size();
    return TRUE;
}
// Writes only the filled part; with 1000 bytes still free, 65536 − 1000 = 64536 bytes go out.
void TermDestination(j_compress_ptr cinfo) {
    JpegWriteJob& job = JobOf(reinterpret_cast<j_common_ptr>(cinfo));
    flush(job, job.buffer.size() - job.dest.free_in_buffer);
}

// Each step sets its own jump target, because a jmp_buf is only usable while the frame that set it
// is still live.
bool Start(JpegWriteJob& job, int width, int height, bool cmykInput, const PictureParams& params) {
    if (setjmp(job.jump)) return false;
    jpeg_create_compress(&job.info);
    job.created = true;
    job.info.dest = &job.dest;
    job.info.image_width = JDIMENSION(width);
    job.info.image_height = JDIMENSION(height);
    job.info.input_components = cmykInput ? 4 : 3;
    job.info.in_color_space = cmykInput ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&job.info);
    // Positions 3 and 4 are CMYK and YCCK, the same values WriteJpeg treats as CMYK input.
    static const J_COLOR_SPACE kSpaces[] = {JCS_RGB, JCS_GRAYSCALE, JCS_YCbCr, JCS_CMYK, JCS_YCCK};
    jpeg_set_colorspace(&job.info, kSpaces[std::min<int>(params.jpegColorSpace, 4)]);
    // A zero or negative resolution falls back to kFallbackDpi. Values are capped at 65535 to fit
    // the 16-bit fields.
    const int dpiX = params.dpiX > 0 ? params.dpiX : kFallbackDpi;
    const int dpiY = params.dpiY > 0 ? params.dpiY : kFallbackDpi;
    job.info.density_unit = kDotsPerInch;
    job.info.X_density = UINT16(std::min(dpiX, 65535));
    job.info.Y_density = UINT16(std::min(dpiY, 65535));
    static const J_DCT_METHOD kMethods[] = {JDCT_ISLOW, JDCT_IFAST, JDCT_FLOAT};
    job.info.dct_method = kMethods[std::min<int>(params.jpegDctMethod, 2)];
    job.info.optimize_coding = params.jpegOptimalHuffman ? TRUE : FALSE;
    job.info.smoothing_factor = std::clamp(params.jpegSmoothing, 0, 100);
    // The quality is clamped to 0..100, and TRUE forces baseline-compatible quantization tables.
    jpeg_set_quality(&job.info, std::clamp(params.jpegQuality, 0, 100), TRUE);
    // This comes after the quality because it sets its own scan script on the finished parameters.
    if (params.jpegProgressive) jpeg_simple_progression(&job.info);
    jpeg_start_compress(&job.info, TRUE);
    return true;
}

bool PutRow(JpegWriteJob& job, JSAMPROW row) {
    if (setjmp(job.jump)) return false;
    jpeg_write_scanlines(&job.info, &row, 1);
    return true;
}

bool finish(JpegWriteJob& job) {
    if (setjmp(job.jump)) return false;
    jpeg_finish_compress(&job.info);
    return true;
}

// A captured stream error is rethrown ahead of libjpeg's message, so the caller sees the original
// exception.
[[noreturn]] void Fail(JpegWriteJob& job) {
    if (job.created) jpeg_destroy_compress(&job.info);
    if (job.streamError) std::rethrow_exception(job.streamError);
    throw WriteError(std::string("JPEG error: ") + job.message);
}

} // namespace

bool WriteJpeg(Stream& s, const Raster& picture, const PictureParams& params, const WriteProgress& progress) {
    const Raster image = As24Bit(picture);
    const int w = image.width(), h = image.height();
    const auto space = JpegColorSpace(std::min<int>(params.jpegColorSpace, 4));
    const bool cmyk = space == JpegColorSpace::Cmyk || space == JpegColorSpace::Ycck;

    JpegWriteJob job;
    job.stream = &s;
    job.info.client_data = &job;
    job.buffer.resize(kBufferSize);
    job.info.err = jpeg_std_error(&job.errorMgr);
    job.errorMgr.error_exit = ErrorExit;
    job.errorMgr.emit_message = SilentMessage;
    job.dest.init_destination = InitDestination;
    job.dest.empty_output_buffer = EmptyOutputBuffer;
    job.dest.term_destination = TermDestination;
    if (!Start(job, w, h, cmyk, params)) Fail(job);

    std::vector<JSAMPLE> row(std::size_t(w) * (cmyk ? 4 : 3));
    RowProgress rows(progress, h);
    for (int y = 0; y < h; ++y) {
        // Buffers flushed before an abort stay in the stream.
        if (rows.aborted()) {
            jpeg_destroy_compress(&job.info);
            return false;
        }
        const std::uint8_t* p = image.scanLine(y);
        if (cmyk) {
            for (int x = 0; x < w; ++x, p += 3) {
                // The largest channel becomes the fourth sample, and the others are scaled by it.
                // For B=40, G=100, R=200, m is 200 and the row gets 255, 127, 51, 200. A black
                // pixel uses m = 1 to avoid dividing by zero and gives 0, 0, 0, 1.
                int m = std::max({p[0], p[1], p[2]});
                if (m == 0) m = 1;
                JSAMPLE* q = &row[4 * std::size_t(x)];
                q[0] = JSAMPLE(p[2] * 255 / m);
                q[1] = JSAMPLE(p[1] * 255 / m);
                q[2] = JSAMPLE(p[0] * 255 / m);
                q[3] = JSAMPLE(m);
            }
        } else {
            for (int x = 0; x < w; ++x, p += 3) {
                JSAMPLE* q = &row[3 * std::size_t(x)];
                // The picture's blue-green-red order becomes the red-green-blue order libjpeg
                // expects.
                q[0] = p[2], q[1] = p[1], q[2] = p[0];
            }
        }
        if (!PutRow(job, row.data())) Fail(job);
        // An abort reported after the last row is ignored, so the file is still finished.
        if (!rows.next() && y + 1 < h) {
            jpeg_destroy_compress(&job.info);
            return false;
        }
    }
    // Finishing writes the end marker, and TermDestination flushes the rest of the buffer.
    if (!finish(job)) Fail(job);
    jpeg_destroy_compress(&job.info);
    return true;
}

} // namespace kv
