// libpng's callbacks over a PNG in memory.
#include "formats/png/png_memory_input.h"

#include <cstdio>
#include <cstring>

namespace kv {

namespace {

// remaining < n is tested by subtraction, which cannot wrap while pos stays within size. png_error
// does not return, so the copy runs only when enough bytes remain. Example: size 100, pos 90, n 16
// reports the truncation text.
void ReadCallback(png_structp png, png_bytep out, png_size_t n) {
    auto* input = static_cast<PngMemoryInput*>(png_get_io_ptr(png));
    if (input->size - input->pos < n) png_error(png, input->truncated);
    std::memcpy(out, input->data + input->pos, n);
    input->pos += n;
}

void ErrorCallback(png_structp png, png_const_charp message) {
    auto* input = static_cast<PngMemoryInput*>(png_get_error_ptr(png));
    // snprintf cuts libpng's text to 255 characters plus a terminator before the jump back to the
    // caller's setjmp.
    std::snprintf(input->message, sizeof input->message, "%s", message);
    png_longjmp(png, 1);
}

void WarningCallback(png_structp, png_const_charp) {}

} // namespace

png_structp CreatePngReader(PngMemoryInput& input) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &input, ErrorCallback, WarningCallback);
    // The read function is installed only on a struct that was actually created; a null struct is
    // passed back for the caller to test.
    if (png) png_set_read_fn(png, &input, ReadCallback);
    return png;
}

} // namespace kv
