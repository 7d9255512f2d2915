// The still-picture GIF LZW decoder: collects the whole block first, then decodes strictly (no
// deferred clear codes); damaged data puts the stream back and leaves quietly.
#include "lzw/gif_lzw.h"

#include "lzw/interlace.h"
#include "lzw/lzw_copy.h"

#include <cstring>
#include <memory>
#include <vector>

namespace kv {
namespace {

constexpr int kTableSize = 4096; // dictionary entries
constexpr int kMaxBits = 12;     // widest code

struct StillDecoder {
    std::uint16_t prefix[kTableSize];  // code of the string without its last byte
    std::uint8_t suffix[kTableSize];   // last byte of the string
    std::uint8_t first[kTableSize];    // first byte of the string
    std::uint16_t length[kTableSize];  // length of the string
    // Where in the pixels (row * width + column) the string was first written, without
    // interlace: the previous string and the first byte after it lie together there.
    std::uint32_t start[kTableSize];
    std::uint8_t stack[kTableSize];    // a string, last byte at the bottom
};

// Hands decoded bytes to the index image: Width per row, rows in plain or interlace order,
// rows at or below Height dropped.
class PixelSink {
public:
    PixelSink(std::uint8_t* pixels, int width, int height, bool interlaced)
        : pixels_(pixels), width_(width), height_(height), interlaced_(interlaced), rows_(height, interlaced) {}
    bool full() const { return pixels_ == nullptr || width_ <= 0 || rows_.done(); }
    void put(std::uint8_t v) {
        if (full()) return;
        pixels_[std::size_t(rows_.row()) * std::size_t(width_) + std::size_t(col_)] = v;
        if (++col_ >= width_) {
            col_ = 0;
            rows_.next();
        }
    }

    // Room for `n` bytes in the rest of the current row: where they go (the sink moves on
    // past them), or null when they would run past the row or the image is full.
    std::uint8_t* span(int n) {
        if (full() || col_ + n > width_) return nullptr;
        std::uint8_t* at = pixels_ + std::size_t(rows_.row()) * std::size_t(width_) + std::size_t(col_);
        col_ += n;
        if (col_ >= width_) {
            col_ = 0;
            rows_.next();
        }
        return at;
    }

    // Without interlace: the pixel index (row * width + column) of the next byte.
    std::size_t position() const { return std::size_t(rows_.row()) * std::size_t(width_) + std::size_t(col_); }
    std::uint8_t* pixels() const { return pixels_; }
    // Without interlace, where rows follow each other: room for `n` bytes from the next one
    // on, across row ends (the sink moves on past them), or null past the image's end.
    std::uint8_t* run(std::size_t n) {
        if (interlaced_ || full()) return nullptr;
        const std::size_t at = position();
        if (at + n > std::size_t(width_) * std::size_t(height_)) return nullptr;
        col_ += int(n % std::size_t(width_));
        int down = int(n / std::size_t(width_));
        if (col_ >= width_) {
            col_ -= width_;
            ++down;
        }
        while (down-- > 0) rows_.next();
        return pixels_ + at;
    }
    // Bytes of room after a run of `n` at `at` (slack for copies by whole 16-byte pieces).
    std::size_t roomAfter(const std::uint8_t* at, std::size_t n) const {
        return std::size_t(width_) * std::size_t(height_) - std::size_t(at - pixels_) - n;
    }

private:
    std::uint8_t* pixels_;
    int width_, height_;
    bool interlaced_;
    InterlaceRows rows_;
    int col_ = 0;
};

} // namespace

void GifLzwDecompress(Stream& stream, int height, int width, bool interlaced, std::uint8_t* pixels) {
    const std::uint64_t start = stream.position();
    std::uint8_t cs = 0;
    if (stream.read(&cs, 1) != 1 || cs < 2 || cs > 9) {
        stream.seek(start);
        return;
    }
    // The whole block first; its size is bounded by what the stream holds.
    std::vector<std::uint8_t> data;
    for (;;) {
        std::uint8_t n = 0;
        if (stream.read(&n, 1) != 1 || n == 0) break;
        const std::size_t old = data.size();
        data.resize(old + n);
        const std::size_t got = stream.read(data.data() + old, n);
        data.resize(old + got);
        if (got < n) break;
    }
    if (data.empty()) return;
    const std::uint64_t afterBlock = stream.position();
    auto abandon = [&] { stream.seek(start); };

    auto dec = std::make_unique<StillDecoder>();
    PixelSink sink(width > 0 && height > 0 ? pixels : nullptr, width, height, interlaced);
    const bool linear = !interlaced && !sink.full() &&
                        std::uint64_t(width) * std::uint64_t(height) <= std::uint64_t(UINT32_MAX);
    const int clearCode = 1 << cs;
    for (int i = 0; i < clearCode; ++i) {
        dec->suffix[i] = dec->first[i] = std::uint8_t(i);
        dec->prefix[i] = 0;
        dec->length[i] = 1;
    }
    const int endCode = clearCode + 1;
    int codeWidth = cs + 1;
    int freeCode = endCode + 1;
    int limit = 1 << codeWidth;
    bool full = false;

    const std::size_t totalBits = data.size() * 8;
    std::size_t bitPos = 0;
    // Reads the next code; false once every collected byte has been consumed. Bits of a
    // code that runs past the data read as zero.
    auto readCode = [&](int& code) {
        if (bitPos >= totalBits) return false;
        std::uint32_t v = 0;
        std::size_t byte = bitPos >> 3;
        for (int k = 0; k < 3 && byte + k < data.size(); ++k) v |= std::uint32_t(data[byte + k]) << (8 * k);
        code = int((v >> (bitPos & 7)) & ((1u << codeWidth) - 1));
        bitPos += std::size_t(codeWidth);
        return true;
    };

    int oldCode = 0;
    std::size_t previousStart = 0; // where the previous string begins (without interlace)
    int code = clearCode; // behaves as if the data began with a clear code
    bool haveCode = true;
    const std::size_t total = std::size_t(width > 0 ? width : 0) * std::size_t(height > 0 ? height : 0);
    for (;;) {
        // The common case, in a loop of its own with the state in locals: no interlace, codes
        // whole within the data, strings that end 16 bytes or more before the image does, no
        // clear or end code, a table not full. Anything else goes round the general loop.
        if (!haveCode && linear && !full && !sink.full() && total >= 16) {
            std::uint8_t* const base = sink.pixels();
            const std::size_t room = total - 16;
            const std::uint8_t* const bytes = data.data();
            const std::size_t size = data.size();
            const std::size_t startHere = sink.position();
            std::size_t here = startHere;
            for (;;) {
                const std::size_t byte = bitPos >> 3;
                if (byte + 3 > size) break;
                const std::uint32_t v = std::uint32_t(bytes[byte]) | std::uint32_t(bytes[byte + 1]) << 8 |
                                        std::uint32_t(bytes[byte + 2]) << 16;
                const int c = int((v >> (bitPos & 7)) & ((1u << codeWidth) - 1));
                if (c == clearCode || c == endCode || c > freeCode) break;
                const bool pending = c == freeCode;
                const int length = pending ? dec->length[oldCode] + 1 : dec->length[c];
                if (here + std::size_t(length) > room) break;
                bitPos += std::size_t(codeWidth);
                // The table is not full, so freeCode is below the limit and takes the entry.
                dec->prefix[freeCode] = std::uint16_t(oldCode);
                dec->suffix[freeCode] = pending ? dec->first[oldCode] : dec->first[c];
                dec->first[freeCode] = dec->first[oldCode];
                dec->length[freeCode] = std::uint16_t(dec->length[oldCode] + 1);
                dec->start[freeCode] = std::uint32_t(previousStart);
                if (++freeCode >= limit) {
                    if (codeWidth < kMaxBits) {
                        limit <<= 1;
                        ++codeWidth;
                    } else {
                        full = true;
                    }
                }
                if (c > endCode) {
                    const std::uint8_t* from = base + dec->start[c];
                    const std::size_t n = std::size_t(length) - (pending ? 1 : 0);
                    CopyEarlier(base + here, from, n);
                    if (pending) base[here + std::size_t(length) - 1] = from[0];
                } else {
                    base[here] = std::uint8_t(c);
                }
                previousStart = here;
                oldCode = c;
                here += std::size_t(length);
                if (full) break;
            }
            if (here != startHere) sink.run(here - startHere);
        }
        if (!haveCode) {
            if (!readCode(code)) break;
        }
        haveCode = false;
        if (code == clearCode) {
            codeWidth = cs + 1;
            freeCode = endCode + 1;
            limit = 1 << codeWidth;
            full = false;
            do {
                if (!readCode(code)) {
                    stream.seek(afterBlock);
                    return;
                }
            } while (code == clearCode);
            if (code == endCode) {
                if (bitPos < totalBits) abandon();
                return;
            }
            if (code >= freeCode) code = 0;
            if (!interlaced && !sink.full()) previousStart = sink.position();
            sink.put(std::uint8_t(code));
            oldCode = code;
            continue;
        }
        if (code == endCode) return;
        if (full || code > freeCode) {
            abandon();
            return;
        }
        // Enters (old string + byte) under the next free code and widens when it is full.
        auto addEntry = [&](std::uint8_t byte) {
            if (freeCode <= limit && freeCode < kTableSize) {
                dec->prefix[freeCode] = std::uint16_t(oldCode);
                dec->suffix[freeCode] = byte;
                dec->first[freeCode] = dec->first[oldCode];
                dec->length[freeCode] = std::uint16_t(dec->length[oldCode] + 1);
                dec->start[freeCode] = std::uint32_t(previousStart);
                ++freeCode;
            }
            if (freeCode >= limit) {
                if (codeWidth < kMaxBits) {
                    limit <<= 1;
                    ++codeWidth;
                } else {
                    full = true;
                }
            }
        };
        const bool pending = code == freeCode; // the previous string and its own first byte
        if (pending) addEntry(dec->first[oldCode]);
        else addEntry(dec->first[code]);
        int c = code;
        // Every entry is built on an earlier one, so its length is known. Without interlace
        // the string is copied from where it first appeared; otherwise one that fits in the
        // rest of the row is written straight into it, last byte first.
        const int length = dec->length[code];
        if (linear && code > endCode) {
            if (std::uint8_t* at = sink.run(std::size_t(length))) {
                const std::uint8_t* from = sink.pixels() + dec->start[code];
                const std::size_t n = std::size_t(length) - (pending ? 1 : 0);
                if (sink.roomAfter(at, n) >= 16) {
                    CopyEarlier(at, from, n);
                } else {
                    for (std::size_t k = 0; k < n; ++k) at[k] = from[k];
                }
                if (pending) at[length - 1] = from[0];
                previousStart = std::size_t(at - sink.pixels());
                oldCode = code;
                continue;
            }
        }
        if (linear && !sink.full()) previousStart = sink.position();
        if (std::uint8_t* at = sink.span(length)) {
            std::uint8_t* p = at + length - 1;
            while (c > endCode) {
                *p-- = dec->suffix[c];
                c = dec->prefix[c];
            }
            *p = std::uint8_t(c);
            oldCode = code;
            continue;
        }
        int sp = 0;
        while (c > endCode && sp < kTableSize - 1) {
            dec->stack[sp++] = dec->suffix[c];
            c = dec->prefix[c];
        }
        dec->stack[sp++] = std::uint8_t(c);
        while (sp > 0) sink.put(dec->stack[--sp]);
        oldCode = code;
    }
    stream.seek(afterBlock);
}

} // namespace kv
