// giflib as the independent reader (and writer) of the animated GIFs in the composer's
// tests: frames with their extensions, delays and colours.
#pragma once
#include "core/raster.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kv::test {

struct DecodedFrame {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<std::uint8_t> rgb;     // width x height x (r, g, b), rows from the top
    int delay = -1;                    // hundredths, -1 without a graphic control extension
    bool loop = false;                 // carries a NETSCAPE2.0 extension
    int loopCount = -1;
    std::vector<int> extensionCodes;   // function codes in file order (0xFF, 0xF9, ...)
};

struct DecodedGif {
    bool ok = false;
    std::string error;
    int screenWidth = 0, screenHeight = 0;
    std::vector<DecodedFrame> frames;
};

DecodedGif DecodeWithGiflib(const std::vector<std::uint8_t>& file);
DecodedGif DecodeWithGiflib(const std::filesystem::path& file);

// One frame written by giflib: index pixels on its own 2-colour-per-step grey table.
struct EncodedFrame {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<std::uint8_t> pixels; // indices 0..255
};
// A GIF of `frames` on a screen of w x h with one global 256-entry table where entry i is
// (i, 255 - i, i / 2); written with giflib.
void WriteWithGiflib(const std::filesystem::path& file, int screenW, int screenH, const std::vector<EncodedFrame>& frames);
// The colour of table entry i in WriteWithGiflib's files.
Rgb OracleTableColour(int i);

// The 24-bit canvas as an 8-bit reduced frame would show it: palette colour per pixel,
// as r, g, b bytes.
std::vector<std::uint8_t> PaletteRgb(const Raster& reduced);

} // namespace kv::test
