// The walk over a GIF's blocks.
#include "gif/gif_block_scan.h"

#include "gif/gif_extensions.h"

#include <algorithm>
#include <cstring>

namespace kv {

void ScanGifBlocks(Stream& s, const GifBlockVisitor& visit) {
    const std::uint64_t start = s.position();
    // The size once: asking a file for it moves to its end and back, which costs the read
    // buffer, and the walk steps over every sub-block.
    const std::uint64_t size = s.size();
    // Skipped by reading: a file stream's seek is a system call, and a large animation
    // has tens of thousands of sub-blocks.
    std::uint8_t scratch[3 * 256];
    auto skip = [&](std::size_t n) { return s.read(scratch, n) == n; };
    auto skipSubBlocks = [&] {
        for (;;) {
            std::uint8_t n = 0;
            if (s.read(&n, 1) != 1) return false;
            if (n == 0) return true;
            if (!skip(n)) return false;
        }
    };
    for (;;) {
        std::uint8_t b = 0;
        if (s.read(&b, 1) != 1 || b == kTrailer) break;
        if (b == 0) continue;
        if (b == kExtensionIntroducer) {
            std::uint8_t label = 0, n = 0;
            if (s.read(&label, 1) != 1 || s.read(&n, 1) != 1) break;
            if (n > 0 && !skip(n)) break;
            if (visit.extension && !visit.extension(label, scratch, n)) break;
            if (n > 0 && !skipSubBlocks()) break;
        } else if (b == kImageSeparator) {
            std::uint8_t desc[9];
            if (s.read(desc, 9) != 9) break;
            GifImageBlock image;
            image.left = desc[0] | (desc[1] << 8);
            image.top = desc[2] | (desc[3] << 8);
            image.width = desc[4] | (desc[5] << 8);
            image.height = desc[6] | (desc[7] << 8);
            image.flags = desc[8];
            if (image.flags & 0x80) skip(3u * (2u << (image.flags & 7))); // a short table ends at the end
            const std::uint64_t at = s.position();
            image.bytesLeft = size > at ? size - at : 0;
            if (visit.image && !visit.image(image)) break;
            std::uint8_t codeSize = 0;
            if (s.read(&codeSize, 1) != 1 || !skipSubBlocks()) break;
        } else {
            break;
        }
    }
    s.seek(start);
}

bool ReadGifScreen(Stream& s, int& screenWidth, int& screenHeight) {
    std::uint8_t h[13];
    if (s.read(h, sizeof h) != sizeof h || std::memcmp(h, "GIF", 3) != 0) return false;
    screenWidth = h[6] | (h[7] << 8);
    screenHeight = h[8] | (h[9] << 8);
    if (h[10] & 0x80) {
        const std::uint64_t table = 3u << ((h[10] & 7) + 1);
        s.seek(std::min<std::uint64_t>(s.position() + table, s.size()));
    }
    return true;
}

} // namespace kv
