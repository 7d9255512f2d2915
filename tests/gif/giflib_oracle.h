// giflib as an independent reader and writer of GIF files, working in memory, so tests
// can check our bytes against it and feed our reader with its output.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kv::test {

// One extension block as giflib hands it over: its function code (0 for the data
// sub-blocks that continue the one before) and its bytes.
struct OracleExtension {
    int function = 0;
    std::vector<std::uint8_t> bytes;
};

struct OracleImage {
    int left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    std::vector<std::uint8_t> pixels;    // width x height, rows from the top (deinterlaced)
    std::vector<std::uint8_t> localMap;  // r,g,b triples as stored (empty without a local table)
    std::vector<OracleExtension> extensions; // the blocks before the image, in file order
};

struct OracleGif {
    bool ok = false;
    std::string error;
    int screenWidth = 0, screenHeight = 0;
    std::vector<std::uint8_t> globalMap; // r,g,b triples
    std::vector<OracleImage> images;
};

// Decodes a whole GIF file with DGifSlurp.
OracleGif GiflibDecode(const std::vector<std::uint8_t>& file);

// Encodes one image with giflib (EGifPutLine row by row, interlaced rows in pass order);
// `colours` triples form the global table (2^bits entries, padded with black).
std::vector<std::uint8_t> GiflibEncode(int width, int height, int bits, const std::vector<std::uint8_t>& pixels,
                                       bool interlaced, const std::vector<std::uint8_t>& colours = {});

// A minimal GIF89a file around one image-data block: screen = image size, a grey global
// table of 2^bits entries, one descriptor, the block, the trailer.
std::vector<std::uint8_t> WrapImageBlock(int width, int height, int bits, bool interlaced,
                                         const std::vector<std::uint8_t>& block);

// The image-data block (code size byte to terminator) of the first image of a GIF file.
std::vector<std::uint8_t> FirstImageBlock(const std::vector<std::uint8_t>& file);

} // namespace kv::test
