// The still-picture GIF LZW encoder: compress(1)-style double hashing over 5003 slots, codes up to
// 4095 before a clear, sub-blocks of 254 bytes.
#include "lzw/gif_lzw.h"

#include "lzw/lzw_pair_table.h"
#include "lzw/interlace.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace kv {
namespace {

constexpr int kHashSize = 5003;     // prime slot count of the dictionary hash
constexpr int kHashShift = 4;       // 8 minus the doublings of 5003 that stay below 65536
constexpr int kCodeLimit = 4096;    // next free code at which the dictionary is restarted
constexpr int kBlockBytes = 254;    // data bytes of a full sub-block
constexpr std::uint32_t kEmptySlot = 0xFFFFFFFFu;

// The code stream is packed into one byte buffer and cut into sub-blocks at the end;
// emitting a code is then a few arithmetic steps and one unaligned store.
struct StillEncoder {
    int initBits = 0;                         // minimum code size + 1
    int clearCode = 0;                        // 2^cs
    int endCode = 0;                          // clear + 1
    int width = 0;                            // current code width in bits
    int maxCode = 0;                          // largest code of the current width
    int freeCode = 0;                         // next code the dictionary will assign
    std::uint64_t acc = 0;                    // bit accumulator, low bits first; above accBits 0
    int accBits = 0;                          // valid bits in acc (below 8 between codes)
    std::vector<std::uint8_t> bytes;          // the packed code stream, 8 bytes of slack kept
    std::size_t used = 0;                     // bytes of the code stream so far
    // Key and code packed in one word, (key << 12) | code, so a probe is a single load.
    // The key of a stored pair is at most (255 << 12) + 4094, so all bits set can only
    // mean "empty" (the -1 of the key table).
    std::array<std::uint32_t, kHashSize> slots;
    // The probe stops at a slot holding key 0 and the new pair is stored over it. Key 0
    // (prefix 0, pixel 0) has home slot 0, and every other probe sequence from a home slot
    // s visits 2s, 3s, ... (mod the prime 5003), reaching slot 0 only after all the others;
    // so the quirk changes what is found only once key 0 is entered while a pair whose home
    // is also slot 0 holds it. Until then the hashed dictionary is an exact one, and pairs
    // are looked up in a direct table instead (one load, no probe loop). From that point to
    // the next clear the hashed dictionary is rebuilt from the pairs entered so far, in
    // order, and used instead.
    bool hashed = false;         // this generation looks pairs up in `slots`
    bool zeroPairEntered = false; // key 0 is in this generation, at slot 0
    bool homeZeroTaken = false;   // a pair other than key 0 holds slot 0 in this generation
    LzwPairTable direct; // the dictionary while this generation is not hashed

    StillEncoder() = default;
    StillEncoder(const StillEncoder&) = delete;
    StillEncoder& operator=(const StillEncoder&) = delete;

    void clearTable() { slots.fill(kEmptySlot); }
    // The slot holding `key` in the hashed dictionary, or where a missing key goes.
    int hashSlot(std::uint32_t key) const {
        const std::uint32_t keyBits = key << 12;
        int slot = int((key >> 12) << kHashShift) ^ int(key & 0xFFF);
        std::uint32_t v = slots[std::size_t(slot)];
        if (v == kEmptySlot || (v & 0xFFFFF000u) == keyBits) return slot;
        const int d = slot == 0 ? 1 : kHashSize - slot;
        do {
            slot -= d;
            if (slot < 0) slot += kHashSize;
            v = slots[std::size_t(slot)];
        } while (v != kEmptySlot && (v & 0xFFFFF000u) != keyBits && v >= 0x1000u);
        return slot;
    }
    // Rebuilds the hashed dictionary from this generation's pairs, then enters key 0.
    void switchToHashed(int& freeCode) {
        clearTable();
        for (int i = 0; i < direct.count(); ++i) {
            const std::uint32_t key = direct.pairs()[i];
            slots[std::size_t(hashSlot(key))] = key << 12 | std::uint32_t(clearCode + 2 + i);
        }
        slots[std::size_t(hashSlot(0))] = std::uint32_t(freeCode++);
        hashed = true;
    }
    // Empties the dictionary for a new generation.
    void newGeneration() {
        direct.clear();
        if (hashed) clearTable();
        hashed = zeroPairEntered = homeZeroTaken = false;
    }
    // Room for `codes` more codes (each adds at most two bytes) and the 8-byte stores.
    void reserve(std::size_t codes) {
        const std::size_t need = used + 2 * codes + 16;
        if (bytes.size() < need) bytes.resize(std::max(need, 2 * bytes.size()));
    }
    // Writes a code at the current width, then widens as the next free code requires
    // (or, after the clear code, starts the width again).
    void output(int code, bool afterClear = false) {
        reserve(1);
        put(code);
        if (afterClear) {
            width = initBits;
            maxCode = (1 << width) - 1;
        } else if (freeCode > maxCode) {
            ++width;
            maxCode = width == 12 ? 4096 : (1 << width) - 1;
        }
    }
    [[gnu::always_inline]] inline void put(int code) {
        acc |= std::uint64_t(std::uint32_t(code)) << accBits;
        accBits += width;
        std::memcpy(bytes.data() + used, &acc, 8);
        used += std::size_t(accBits >> 3);
        acc >>= accBits & ~7;
        accBits &= 7;
    }
    // After the end code: the pending bits as a last byte, then the sub-blocks of 254
    // bytes, the last one shorter (none when the stream is empty).
    void finish(Stream& s) {
        if (accBits > 0) bytes[used++] = std::uint8_t(acc);
        std::uint8_t block[kBlockBytes + 1];
        for (std::size_t at = 0; at < used; at += kBlockBytes) {
            const std::size_t n = std::min<std::size_t>(kBlockBytes, used - at);
            block[0] = std::uint8_t(n);
            std::memcpy(block + 1, bytes.data() + at, n);
            s.writeBuffer(block, n + 1);
        }
    }
};

} // namespace

void GifLzwCompress(Stream& stream, int height, int width, bool interlaced, const std::uint8_t* pixels,
                    int bitsPerPixel) {
    auto enc = std::make_unique<StillEncoder>();
    int cs = bitsPerPixel < 2 ? 2 : bitsPerPixel;
    // Code sizes above 8 would need a dictionary beyond 4096 codes; pixels are bytes anyway.
    if (cs > 8) cs = 8;
    stream.writeByte(std::uint8_t(cs));
    enc->initBits = cs + 1;
    enc->width = enc->initBits;
    enc->maxCode = (1 << enc->width) - 1;
    enc->clearCode = 1 << cs;
    enc->endCode = enc->clearCode + 1;
    enc->freeCode = enc->clearCode + 2;
    enc->clearTable();
    enc->output(enc->clearCode, true);

    if (width > 0 && height > 0 && pixels) {
        InterlaceRows rows(height, interlaced);
        const std::uint8_t* row = pixels;
        int x = 1; // the first pixel is the initial prefix
        int prefix = row[0];
        std::uint32_t* const slots = enc->slots.data();
        std::uint16_t* const child = enc->direct.codes();
        for (;;) {
            enc->reserve(std::size_t(width) + 2);
            // The state in locals: stores into the byte buffer could alias the members.
            std::uint8_t* out = enc->bytes.data();
            std::uint64_t acc = enc->acc;
            int accBits = enc->accBits, codeWidth = enc->width, maxCode = enc->maxCode, freeCode = enc->freeCode;
            std::size_t used = enc->used;
            bool hashed = enc->hashed; // a local: the stores through `out` could alias the member
            // Appends one code at the current width.
            auto put = [&](int code) {
                acc |= std::uint64_t(std::uint32_t(code)) << accBits;
                accBits += codeWidth;
                std::memcpy(out + used, &acc, 8);
                used += std::size_t(accBits >> 3);
                acc >>= accBits & ~7;
                accBits &= 7;
            };
            // Sends the string that just ended; the width grows once the next code needs it.
            auto emitPrefix = [&] {
                put(prefix);
                if (freeCode > maxCode) {
                    ++codeWidth;
                    maxCode = codeWidth == 12 ? 4096 : (1 << codeWidth) - 1;
                }
            };
            // A full dictionary: a clear code, and the next generation starts on the direct table.
            auto restart = [&] {
                enc->newGeneration();
                hashed = false;
                freeCode = enc->clearCode + 2;
                put(enc->clearCode);
                codeWidth = enc->initBits;
                maxCode = (1 << codeWidth) - 1;
            };
            for (; x < width; ++x) {
                const int pixel = row[x];
                const std::uint32_t key = (std::uint32_t(pixel) << 12) + std::uint32_t(prefix);
                if (!hashed) {
                    if (const int known = child[key]) {
                        prefix = known;
                        continue;
                    }
                    emitPrefix();
                    prefix = pixel;
                    if (freeCode < kCodeLimit) {
                        if (key == 0) {
                            if (enc->homeZeroTaken) {
                                enc->switchToHashed(freeCode);
                                hashed = true;
                                continue;
                            }
                            enc->zeroPairEntered = true;
                        } else if ((key & 0xFFF) == std::uint32_t(pixel) << kHashShift && !enc->zeroPairEntered) {
                            enc->homeZeroTaken = true; // prefix == pixel << 4: the pair's home slot is 0
                        }
                        enc->direct.enter(key, freeCode++);
                    } else {
                        restart();
                    }
                    continue;
                }
                const std::uint32_t keyBits = key << 12;
                int slot = (pixel << kHashShift) ^ prefix;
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
                emitPrefix();
                prefix = pixel;
                if (freeCode < kCodeLimit) {
                    slots[slot] = keyBits | std::uint32_t(freeCode++);
                } else {
                    restart();
                }
            }
            enc->acc = acc;
            enc->accBits = accBits;
            enc->width = codeWidth;
            enc->maxCode = maxCode;
            enc->freeCode = freeCode;
            enc->used = used;
            if (!rows.next()) break;
            row = pixels + std::size_t(rows.row()) * std::size_t(width);
            x = 0;
        }
        enc->output(prefix);
    }
    enc->output(enc->endCode);
    enc->finish(stream);
    stream.writeByte(0);
}

} // namespace kv
