// A PNG held in memory as libpng's input: the read callback over the bytes and the error
// handler that keeps libpng's text and jumps back to the caller's setjmp.
#pragma once
#include <cstddef>
#include <cstdint>

#include <png.h>

namespace kv {

struct PngMemoryInput {
    const std::uint8_t* data = nullptr; // the whole file
    std::size_t size = 0;
    std::size_t pos = 0;                // bytes libpng has taken
    const char* truncated = "";         // the error text when libpng asks beyond the end
    char message[256] = {};             // libpng's text of the fatal error
};

// A read struct reading `input`, without warnings; null when out of memory. Its fatal
// errors leave their text in input.message and longjmp to png_jmpbuf.
png_structp CreatePngReader(PngMemoryInput& input);

} // namespace kv
