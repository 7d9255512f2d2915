// Hook GIF LZW encoder: compress(1)-style double hashing over 5003 slots, codes up to
// 4095 before a clear, sub-blocks of 254 bytes.
#include "gif_lzw.h"

#include "interlace.h"

#include <array>
#include <cstring>
#include <memory>

namespace kv {
namespace {

constexpr int kHashSize = 5003;     // prime slot count of the dictionary hash
constexpr int kHashShift = 4;       // 8 minus the doublings of 5003 that stay below 65536
constexpr int kCodeLimit = 4096;    // next free code at which the dictionary is restarted
constexpr int kBlockBytes = 254;    // data bytes of a full sub-block
constexpr std::int32_t kEmptySlot = -1;

struct THookEncoder {
    TStream* stream;                          // where the sub-blocks go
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
    std::array<std::int32_t, kHashSize> keys; // (pixel << 12) + prefix, -1 when empty
    std::array<std::uint16_t, kHashSize> codes;

    void FlushBlock() {
        if (blockLen == 0) return;
        block[0] = std::uint8_t(blockLen);
        stream->WriteBuffer(block, std::size_t(blockLen) + 1);
        blockLen = 0;
    }
    void PutByte(std::uint8_t b) {
        block[1 + blockLen++] = b;
        if (blockLen >= kBlockBytes) FlushBlock();
    }
    void ClearTable() { keys.fill(kEmptySlot); }

    void Output(int code) {
        if (accBits > 0)
            acc = (acc & ((1u << accBits) - 1)) | (std::uint32_t(code) << accBits);
        else
            acc = std::uint32_t(code);
        accBits += width;
        while (accBits >= 8) {
            PutByte(std::uint8_t(acc));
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
                PutByte(std::uint8_t(acc));
                acc >>= 8;
                accBits -= 8;
            }
            accBits = 0;
            FlushBlock();
        }
    }
};

} // namespace

void GIFLZWCompress(TStream& Stream, int Height, int Width, bool Interlaced, const std::uint8_t* Pixels,
                    int BitsPerPixel) {
    auto enc = std::make_unique<THookEncoder>();
    enc->stream = &Stream;
    int cs = BitsPerPixel < 2 ? 2 : BitsPerPixel;
    // Code sizes above 8 would need a dictionary beyond 4096 codes; pixels are bytes anyway.
    if (cs > 8) cs = 8;
    Stream.WriteByte(std::uint8_t(cs));
    enc->initBits = cs + 1;
    enc->width = enc->initBits;
    enc->maxCode = (1 << enc->width) - 1;
    enc->clearCode = 1 << cs;
    enc->endCode = enc->clearCode + 1;
    enc->freeCode = enc->clearCode + 2;
    enc->ClearTable();
    enc->Output(enc->clearCode);

    if (Width > 0 && Height > 0 && Pixels) {
        TInterlaceRows rows(Height, Interlaced);
        const std::uint8_t* row = Pixels;
        int x = 1; // the first pixel is the initial prefix
        int prefix = row[0];
        for (;;) {
            for (; x < Width; ++x) {
                const int pixel = row[x];
                const std::int32_t key = (std::int32_t(pixel) << 12) + prefix;
                int slot = (pixel << kHashShift) ^ prefix;
                std::int32_t* keys = enc->keys.data();
                if (keys[slot] == key) {
                    prefix = enc->codes[slot];
                    continue;
                }
                bool found = false;
                if (keys[slot] >= 0) {
                    const int d = slot == 0 ? 1 : kHashSize - slot;
                    do {
                        slot -= d;
                        if (slot < 0) slot += kHashSize;
                        if (keys[slot] == key) {
                            found = true;
                            break;
                        }
                    } while (keys[slot] > 0);
                }
                if (found) {
                    prefix = enc->codes[slot];
                    continue;
                }
                enc->Output(prefix);
                prefix = pixel;
                if (enc->freeCode < kCodeLimit) {
                    enc->codes[slot] = std::uint16_t(enc->freeCode++);
                    keys[slot] = key;
                } else {
                    enc->ClearTable();
                    enc->freeCode = enc->clearCode + 2;
                    enc->clearPending = true;
                    enc->Output(enc->clearCode);
                }
            }
            if (!rows.Next()) break;
            row = Pixels + std::size_t(rows.Row()) * std::size_t(Width);
            x = 0;
        }
        enc->Output(prefix);
    }
    enc->Output(enc->endCode);
    Stream.WriteByte(0);
}

} // namespace kv
