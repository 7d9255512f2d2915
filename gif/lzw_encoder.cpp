// The document's LZW encoder (LzwEncoder), its sub-block packer and its hash table.
#include "gif/lzw_encoder.h"

#include "gif/gif_exception.h"
#include "gif/interlace.h"

#include <algorithm>

namespace kv {

void GifWriter::flush() {
    if (count_ == 0) return;
    buffer_[0] = std::uint8_t(count_);
    stream_.writeBuffer(buffer_, std::size_t(count_) + 1);
    count_ = 0;
}

namespace {

constexpr int kCodeLimit = 4095; // next free code at which the dictionary restarts

struct LzwState {
    GifWriter writer;             // sub-block packer
    HashTable table;              // (prefix, pixel) -> code
    int initBits = 0;              // minimum code size + 1
    int clearCode = 0;             // 2^cs
    int endCode = 0;               // clear + 1
    int width = 0;                 // current code width
    int maxCode = 0;               // largest code of that width (4096 at 12 bits)
    int freeCode = 0;              // next code to assign
    bool clearPending = false;     // reset the width after the clear just written
    std::uint32_t acc = 0;         // bit accumulator, low bits first
    int accBits = 0;               // bits pending in acc

    explicit LzwState(Stream& s) : writer(s) {}

    // Bits above accBits are always zero (whole bytes are shifted out), so or-ing the code
    // in is the same as masking the pending bits first.
    [[gnu::always_inline]] inline void output(int code) {
        acc |= std::uint32_t(code) << accBits;
        accBits += width;
        while (accBits >= 8) {
            writer.writeByte(std::uint8_t(acc));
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
                writer.writeByte(std::uint8_t(acc));
                acc >>= 8;
                accBits -= 8;
            }
            accBits = 0;
            acc = 0;
            writer.flush();
        }
    }
};

} // namespace

void LzwEncoder::encode(Stream& Stream, int bitsPerPixel, int ColourCount, const std::uint8_t* Pixels,
                         bool interlaced, int height, int width) {
    auto st = std::make_unique<LzwState>(Stream);
    // Pixels are bytes: a code size above 8 would only push the clear code past the table.
    const int cs = std::clamp(bitsPerPixel, 2, 8);
    Stream.writeByte(std::uint8_t(cs));
    st->initBits = cs + 1;
    st->width = st->initBits;
    st->maxCode = (1 << st->width) - 1;
    st->clearCode = 1 << cs;
    st->endCode = st->clearCode + 1;
    st->freeCode = st->clearCode + 2;
    st->output(st->clearCode);

    if (width > 0 && height > 0 && Pixels) {
        auto check = [&](int p) {
            if (p >= ColourCount) throw GifError(gifmsg::ColorNotInTable);
        };
        InterlaceRows rows(height, interlaced);
        const std::uint8_t* row = Pixels;
        check(row[0]);
        int prefix = row[0];
        int x = 1;
        // Every byte is below 256: the range check matters only for smaller maps.
        const bool checkRange = ColourCount < 256;
        HashTable& table = st->table;
        for (;;) {
            for (; x < width; ++x) {
                const int pixel = row[x];
                if (checkRange) check(pixel);
                const std::uint32_t key = (std::uint32_t(prefix) << 8) | std::uint32_t(pixel);
                int slot;
                const int code = table.find(key, slot);
                if (code >= 0) {
                    prefix = code;
                    continue;
                }
                st->output(prefix);
                prefix = pixel;
                if (st->freeCode < kCodeLimit) {
                    table.store(slot, key, st->freeCode++);
                } else {
                    table.clear();
                    st->freeCode = st->clearCode + 2;
                    st->clearPending = true;
                    st->output(st->clearCode);
                }
            }
            if (!rows.next()) break;
            row = Pixels + std::size_t(rows.row()) * std::size_t(width);
            x = 0;
        }
        st->output(prefix);
    }
    st->output(st->endCode);
    Stream.writeByte(0);
}

} // namespace kv
