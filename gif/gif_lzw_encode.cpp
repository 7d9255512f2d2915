// Hook GIF LZW encoder: compress(1)-style double hashing over 5003 slots, codes up to
// 4095 before a clear, sub-blocks of 254 bytes.
#include "gif/gif_lzw.h"

#include "gif/interlace.h"

#include <array>
#include <cstring>
#include <memory>

namespace kv {
namespace {

constexpr int kHashSize = 5003;     // prime slot count of the dictionary hash
constexpr int kHashShift = 4;       // 8 minus the doublings of 5003 that stay below 65536
constexpr int kCodeLimit = 4096;    // next free code at which the dictionary is restarted
constexpr int kBlockBytes = 254;    // data bytes of a full sub-block
constexpr std::uint32_t kEmptySlot = 0xFFFFFFFFu;

struct HookEncoder {
    Stream* stream;                          // where the sub-blocks go
    int initBits = 0;                         // minimum code size + 1
    int clearCode = 0;                        // 2^cs
    int endCode = 0;                          // clear + 1
    int width = 0;                            // current code width in bits
    int maxCode = 0;                          // largest code of the current width
    int freeCode = 0;                         // next code the dictionary will assign
    bool clearPending = false;                // a clear was written; reset the width after it
    std::uint32_t acc = 0;                    // bit accumulator, low bits first
    int accBits = 0;                          // valid bits in acc
    std::uint8_t block[256] = {};             // block[0] is the count byte
    int blockLen = 0;                         // data bytes collected in block
    // Key and code packed in one word, (key << 12) | code, so a probe is a single load.
    // The key of a stored pair is at most (255 << 12) + 4094, so all bits set can only
    // mean "empty" (the -1 of the key table).
    std::array<std::uint32_t, kHashSize> slots;

    void flushBlock() {
        if (blockLen == 0) return;
        block[0] = std::uint8_t(blockLen);
        stream->writeBuffer(block, std::size_t(blockLen) + 1);
        blockLen = 0;
    }
    void putByte(std::uint8_t b) {
        block[1 + blockLen++] = b;
        if (blockLen >= kBlockBytes) flushBlock();
    }
    void clearTable() { slots.fill(kEmptySlot); }

    // Bits above accBits are always zero (whole bytes are shifted out), so or-ing the code
    // in is the same as masking the pending bits first.
    [[gnu::always_inline]] inline void output(int code) {
        acc |= std::uint32_t(code) << accBits;
        accBits += width;
        while (accBits >= 8) {
            putByte(std::uint8_t(acc));
            acc >>= 8;
            accBits -= 8;
        }
        if (freeCode > maxCode || clearPending) {
            if (clearPending) {
                width = initBits;
                maxCode = (1 << width) - 1;
                clearPending = false;
            } else {
                ++width;
                maxCode = width == 12 ? 4096 : (1 << width) - 1;
            }
        }
        if (code == endCode) {
            while (accBits > 0) {
                putByte(std::uint8_t(acc));
                acc >>= 8;
                accBits -= 8;
            }
            accBits = 0;
            acc = 0;
            flushBlock();
        }
    }
};

} // namespace

void GifLzwCompress(Stream& Stream, int height, int width, bool interlaced, const std::uint8_t* Pixels,
                    int bitsPerPixel) {
    auto enc = std::make_unique<HookEncoder>();
    enc->stream = &Stream;
    int cs = bitsPerPixel < 2 ? 2 : bitsPerPixel;
    // Code sizes above 8 would need a dictionary beyond 4096 codes; pixels are bytes anyway.
    if (cs > 8) cs = 8;
    Stream.writeByte(std::uint8_t(cs));
    enc->initBits = cs + 1;
    enc->width = enc->initBits;
    enc->maxCode = (1 << enc->width) - 1;
    enc->clearCode = 1 << cs;
    enc->endCode = enc->clearCode + 1;
    enc->freeCode = enc->clearCode + 2;
    enc->clearTable();
    enc->output(enc->clearCode);

    if (width > 0 && height > 0 && Pixels) {
        InterlaceRows rows(height, interlaced);
        const std::uint8_t* row = Pixels;
        int x = 1; // the first pixel is the initial prefix
        int prefix = row[0];
        for (;;) {
            for (; x < width; ++x) {
                const int pixel = row[x];
                const std::uint32_t key = (std::uint32_t(pixel) << 12) + std::uint32_t(prefix);
                const std::uint32_t keyBits = key << 12;
                int slot = (pixel << kHashShift) ^ prefix;
                std::uint32_t* slots = enc->slots.data();
                std::uint32_t v = slots[slot];
                if ((v & 0xFFFFF000u) == keyBits && v != kEmptySlot) {
                    prefix = int(v & 0xFFF);
                    continue;
                }
                bool found = false;
                if (v != kEmptySlot) {
                    // Secondary probes go on only over slots holding a key above 0.
                    const int d = slot == 0 ? 1 : kHashSize - slot;
                    do {
                        slot -= d;
                        if (slot < 0) slot += kHashSize;
                        v = slots[slot];
                        if ((v & 0xFFFFF000u) == keyBits && v != kEmptySlot) {
                            found = true;
                            break;
                        }
                    } while (v != kEmptySlot && v >= 0x1000u);
                }
                if (found) {
                    prefix = int(v & 0xFFF);
                    continue;
                }
                enc->output(prefix);
                prefix = pixel;
                if (enc->freeCode < kCodeLimit) {
                    slots[slot] = keyBits | std::uint32_t(enc->freeCode++);
                } else {
                    enc->clearTable();
                    enc->freeCode = enc->clearCode + 2;
                    enc->clearPending = true;
                    enc->output(enc->clearCode);
                }
            }
            if (!rows.next()) break;
            row = Pixels + std::size_t(rows.row()) * std::size_t(width);
            x = 0;
        }
        enc->output(prefix);
    }
    enc->output(enc->endCode);
    Stream.writeByte(0);
}

} // namespace kv
