// The document's LZW decoder: one sub-block at a time, deferred clear codes accepted.
#include "lzw/lzw_decoder.h"

#include "core/limits.h"
#include "lzw/interlace.h"
#include "lzw/lzw_copy.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace kv {
namespace {

constexpr int kTableSize = 4096;
constexpr int kStackSize = 8192; // longer walks mean a looping table
constexpr int kMaxCodeSize = 11; // larger sizes put the clear code outside the table

// Delivers codes from the sub-blocks, least significant bit first.
class CodeSource {
public:
    CodeSource(Stream& s, const GifWarning& warn, const void* sender) : s_(s), warn_(warn), sender_(sender) {}

    // False at the end of the data (zero-length sub-block or end of stream).
    bool read(int width, int& code) {
        while (bits_ < width) {
            if (pos_ >= len_ && !nextBlock()) return false;
            acc_ |= std::uint32_t(block_[pos_++]) << bits_;
            bits_ += 8;
        }
        code = int(acc_ & ((1u << width) - 1));
        acc_ >>= width;
        bits_ -= width;
        return true;
    }
    // Steps over the rest of the sub-blocks up to and including the terminator.
    void skipRest() {
        if (ended_) return;
        ended_ = true;
        for (;;) {
            std::uint8_t n = 0;
            if (s_.read(&n, 1) != 1 || n == 0) return;
            s_.seek(std::min<std::uint64_t>(s_.position() + n, s_.size()));
        }
    }

    // The raw state, for a caller that reads codes from the current sub-block itself and
    // puts back what it consumed (same layout: `acc` holds `bits` bits, low first).
    const std::uint8_t* block() const { return block_; }
    int length() const { return len_; }
    int position() const { return pos_; }
    std::uint32_t carried() const { return acc_; }
    int carriedBits() const { return bits_; }
    void restore(int pos, std::uint32_t acc, int bits) {
        pos_ = pos;
        acc_ = acc;
        bits_ = bits;
    }

private:
    bool nextBlock() {
        if (ended_) {
            warn(gifmsg::BitBufferUnderrun);
            return false;
        }
        std::uint8_t n = 0;
        if (s_.read(&n, 1) != 1 || n == 0) {
            ended_ = true;
            return false;
        }
        len_ = int(s_.read(block_, n));
        pos_ = 0;
        if (len_ < n) warn(gifmsg::PrematureEnd);
        if (len_ == 0) {
            ended_ = true;
            return false;
        }
        return true;
    }
    void warn(const char* msg) {
        if (warn_) warn_(sender_, GifSeverity::Warning, msg);
    }

    Stream& s_;
    const GifWarning& warn_;
    const void* sender_;
    std::uint8_t block_[256] = {}; // current sub-block
    int len_ = 0, pos_ = 0;        // its length and read position
    std::uint32_t acc_ = 0;        // bits carried over, low first
    int bits_ = 0;
    bool ended_ = false;           // the zero-length sub-block was consumed
};

struct DecoderTables {
    std::uint16_t prefix[kTableSize];
    std::uint8_t suffix[kTableSize];
    // String length of each code when it is known for good: codes below the clear code
    // have 1; an entry made from a prefix entered before it has the prefix's plus 1. Zero
    // for the rest (entries built on codes not yet entered, which damaged data can make):
    // their strings are walked onto the stack.
    std::uint16_t length[kTableSize];
    // Where in the pixels (row * width + column) the string of each entry was first written,
    // in an image without interlace: an entry is the previous string followed by the first
    // byte of the one after it, so its bytes lie together there.
    std::uint32_t start[kTableSize];
    std::uint8_t stack[kStackSize];
};

} // namespace

void DecodeGIFImageData(Stream& stream, std::vector<std::uint8_t>& pixels, int width, int height,
                        bool interlaced, std::uint8_t fill, const GifWarning& warn, const void* sender,
                        std::uint64_t* fillBudget) {
    if (width < 0 || height < 0) throw GifError(gifmsg::InvalidDimensions);
    std::size_t total;
    try {
        total = CheckedMul(std::uint64_t(width), std::uint64_t(height));
    } catch (const SizeError&) {
        throw GifError(gifmsg::InvalidDimensions);
    }
    // The pixel memory grows with the rows the data reaches, so a damaged file that declares
    // a huge image over a few bytes does not get its full size until the end, where the
    // untouched rest is charged to `fillBudget`.
    pixels.clear();
    const std::size_t w = std::size_t(width);
    auto reach = [&](int row) {
        const std::size_t need = (std::size_t(row) + 1) * w;
        if (need <= pixels.size()) return;
        pixels.resize(std::min(total, std::max(need, pixels.size() * 2)), fill);
    };
    auto finish = [&] {
        const std::size_t rest = total - pixels.size();
        if (fillBudget) {
            if (rest > *fillBudget) throw GifError(gifmsg::InvalidDimensions);
            *fillBudget -= rest;
        }
        pixels.resize(total, fill);
    };

    std::uint8_t cs = 0;
    if (stream.read(&cs, 1) != 1) {
        finish();
        return;
    }
    CodeSource src(stream, warn, sender);
    if (cs > kMaxCodeSize) {
        src.skipRest();
        pixels.clear();
        throw GifError(gifmsg::InvalidData);
    }
    auto t = std::make_unique<DecoderTables>();
    const int clear = 1 << cs;
    const int end = clear + 1;
    int codeWidth = cs + 1;
    int limit = 2 * clear;
    int nextFree = clear + 2;
    int oldCode = -1;   // -1: the next code is the first after a clear
    int firstByte = 0;  // first byte of the previous string

    InterlaceRows rows(height, interlaced);
    // Without interlace the rows lie one after another, so a known string is copied from its
    // first appearance, across row ends too, instead of walked down its chain of prefixes.
    const bool linear = !interlaced && total <= std::size_t(UINT32_MAX);
    std::size_t previousStart = 0; // linear: where the previous string begins
    std::size_t x = 0;
    bool full = total == 0;
    std::uint8_t* row = nullptr;
    if (!full) {
        reach(0);
        row = pixels.data();
    }
    // After the last pixel of a row: on to the next one, or the image is full.
    auto nextRow = [&] {
        x = 0;
        if (!rows.next()) {
            full = true;
        } else {
            reach(rows.row());
            row = pixels.data() + std::size_t(rows.row()) * w;
        }
    };
    auto put = [&](std::uint8_t v) {
        row[x] = v;
        if (++x >= w) nextRow();
    };
    auto reset = [&] {
        for (int i = 0; i < kTableSize; ++i) {
            t->prefix[i] = std::uint16_t(i < clear ? i : 0);
            t->suffix[i] = std::uint8_t(i < clear ? i : 0);
            t->length[i] = std::uint16_t(i < clear ? 1 : 0);
        }
        codeWidth = cs + 1;
        limit = 2 * clear;
        nextFree = clear + 2;
        oldCode = -1;
    };
    reset();
    // The entry "previous string + first byte of this one", widening the codes when the
    // table reaches their limit; a full table takes no more entries.
    auto addEntry = [&] {
        if (nextFree > kTableSize - 1) return;
        t->prefix[nextFree] = std::uint16_t(oldCode);
        t->suffix[nextFree] = std::uint8_t(firstByte);
        t->length[nextFree] = std::uint16_t(oldCode < nextFree && t->length[oldCode] > 0 ? t->length[oldCode] + 1 : 0);
        t->start[nextFree] = std::uint32_t(previousStart);
        ++nextFree;
        if (nextFree >= limit && limit <= kTableSize - 1) {
            limit *= 2;
            ++codeWidth;
        }
    };

    int code = 0;
    bool stopped = false; // end code or end of data
    bool endSeen = false; // stopped at an end code
    while (!full) {
        // The common case, in a loop of its own with the state in locals: no interlace, codes
        // whole within the current sub-block, strings of known length that end in pixel memory
        // already reached with 16 bytes to spare. Anything else goes round the general loop.
        if (linear && oldCode >= 0 && pixels.size() >= 16) {
            const std::uint8_t* blk = src.block();
            const int len = src.length();
            int pos = src.position();
            std::uint32_t acc = src.carried();
            int bits = src.carriedBits();
            std::uint8_t* base = pixels.data();
            const std::size_t room = pixels.size() - 16;
            std::size_t here = std::size_t(rows.row()) * w + x;
            const std::size_t startHere = here;
            for (;;) {
                if (bits < codeWidth) {
                    if (pos + 2 > len) break;
                    acc |= (std::uint32_t(blk[pos]) | std::uint32_t(blk[pos + 1]) << 8) << bits;
                    pos += 2;
                    bits += 16;
                }
                const int c = int(acc & ((1u << codeWidth) - 1));
                if (c == clear || c == end || c > nextFree) break;
                const int known = c < nextFree ? t->length[c] : (t->length[oldCode] > 0 ? t->length[oldCode] + 1 : 0);
                if (known == 0 || here + std::size_t(known) > room) break;
                acc >>= codeWidth;
                bits -= codeWidth;
                if (c < clear) {
                    base[here] = std::uint8_t(c);
                    firstByte = c;
                } else {
                    const bool pending = c == nextFree;
                    const std::size_t from = pending ? previousStart : t->start[c];
                    CopyEarlier(base + here, base + from, std::size_t(known) - (pending ? 1 : 0));
                    firstByte = base[from];
                    if (pending) base[here + std::size_t(known) - 1] = std::uint8_t(firstByte);
                }
                addEntry();
                oldCode = c;
                previousStart = here;
                here += std::size_t(known);
            }
            src.restore(pos, acc, bits);
            if (here != startHere) {
                // `here` stays below the memory reached, so the rows it crosses are all there.
                const std::size_t targetRow = here / w;
                while (std::size_t(rows.row()) < targetRow) rows.next();
                x = here - targetRow * w;
                reach(rows.row());
                row = pixels.data() + std::size_t(rows.row()) * w;
            }
        }
        if (!src.read(codeWidth, code)) {
            stopped = true;
            break;
        }
        if (code == clear) {
            reset();
            continue;
        }
        if (code == end) {
            endSeen = true;
            stopped = true;
            break;
        }
        if (oldCode < 0) {
            // First code after a clear (or at the start): a plain pixel value.
            previousStart = std::size_t(rows.row()) * w + x;
            firstByte = code & 0xFF;
            put(std::uint8_t(firstByte));
            oldCode = code;
            continue;
        }
        const int inCode = code;
        // A string of known length is copied from its first appearance (no interlace), or,
        // when it fits in the rest of the row, written straight into it, last byte first.
        const int known = code < nextFree ? t->length[code] : t->length[oldCode] + (t->length[oldCode] > 0);
        const std::size_t here = std::size_t(rows.row()) * w + x;
        if (linear && known > 0 && here + std::size_t(known) <= total) {
            const std::size_t after = here + std::size_t(known);
            if (after > pixels.size()) reach(int((after - 1) / w));
            std::uint8_t* base = pixels.data();
            if (code < clear) {
                base[here] = std::uint8_t(code);
                firstByte = code;
            } else {
                // A code not entered yet is the previous string and its own first byte.
                const bool pending = code >= nextFree;
                const std::size_t from = pending ? previousStart : t->start[code];
                const std::size_t n = std::size_t(known) - (pending ? 1 : 0);
                if (here + n + 16 <= pixels.size()) CopyEarlier(base + here, base + from, n);
                else
                    for (std::size_t k = 0; k < n; ++k) base[here + k] = base[from + k];
                // Read from the source, not the copy: no wait for the store to land.
                firstByte = base[from];
                if (pending) base[after - 1] = std::uint8_t(firstByte);
            }
            addEntry();
            oldCode = inCode;
            previousStart = here;
            x += std::size_t(known);
            if (x >= w) {
                // `after` is within the image, so the rows it crosses are all there.
                for (; x >= w; x -= w) rows.next();
                full = after == total;
            }
            if (!full) {
                reach(rows.row()); // a string that ended a row leaves the next one still to reach
                row = pixels.data() + std::size_t(rows.row()) * w;
            }
            continue;
        }
        if (known > 0 && x + std::size_t(known) <= w) {
            std::uint8_t* p = row + x + known - 1;
            if (code >= nextFree) {
                *p-- = std::uint8_t(firstByte);
                code = oldCode;
            }
            while (code >= clear) {
                *p-- = t->suffix[code];
                code = t->prefix[code];
            }
            *p = std::uint8_t(code);
            firstByte = code & 0xFF;
            addEntry();
            oldCode = inCode;
            x += std::size_t(known);
            if (x >= w) nextRow();
            continue;
        }
        int sp = 0;
        if (code >= nextFree) {
            t->stack[sp++] = std::uint8_t(firstByte);
            code = oldCode;
        }
        while (code >= clear) {
            if (sp >= kStackSize - 1 || t->prefix[code] == code) throw GifError(gifmsg::CircularEntry);
            t->stack[sp++] = t->suffix[code];
            code = t->prefix[code];
        }
        firstByte = code & 0xFF;
        t->stack[sp++] = std::uint8_t(firstByte);
        addEntry();
        previousStart = here;
        oldCode = inCode;
        while (sp > 0 && !full) put(t->stack[--sp]);
    }
    // One more code, so that an end code right after the last pixel is consumed; then
    // the rest of the block is stepped over whatever it holds, so that surplus data
    // cannot be mistaken for the next block of the file.
    if (!stopped || !endSeen) {
        int extra = 0;
        src.read(codeWidth, extra);
    }
    src.skipRest();
    finish();
}

} // namespace kv
