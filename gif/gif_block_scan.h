// The pre-scan of a GIF: a walk over its block structure that decodes nothing. The reader
// refuses a file over its limits with it before any work; Import GIF asks it whether the
// images are patches a viewer lays over each other.
#pragma once
#include "core/stream.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace kv {

// An image descriptor as the file declares it (a width or height of 0 stays 0).
struct GifImageBlock {
    int left = 0, top = 0, width = 0, height = 0;
    std::uint8_t flags = 0;      // the packed byte: local table, interlace, table size
    std::uint64_t bytesLeft = 0; // bytes of the stream after the descriptor and its table
};

// What the walk reports; each callback returns false to end it. Either may be empty.
struct GifBlockVisitor {
    // Runs before the image's data is stepped over.
    std::function<bool(const GifImageBlock& image)> image;
    // An extension's label and its first sub-block (size 0 when it has none), before the
    // rest of it is stepped over.
    std::function<bool(std::uint8_t label, const std::uint8_t* data, std::size_t size)> extension;
};

// Walks the blocks from the stream's position (after the logical screen and the global
// colour table) and puts the stream back where it was. Zero bytes between blocks are
// stepped over, as the reader does; the trailer, a byte that starts no block and the end
// of the data end the walk (a local colour table cut short is not). Raises only what the
// visitor raises.
void ScanGifBlocks(Stream& s, const GifBlockVisitor& visit);

// Reads a GIF's signature (at the start), its logical screen and steps over the global
// colour table, leaving the stream at the first block; false when the stream holds no GIF
// header.
bool ReadGifScreen(Stream& s, int& screenWidth, int& screenHeight);

} // namespace kv
