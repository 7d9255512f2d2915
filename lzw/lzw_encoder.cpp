// The document's LZW encoder (LzwEncoder), its sub-block packer and its dictionary.
#include "lzw/lzw_encoder.h"

#include "lzw/lzw_pair_table.h"
#include "lzw/gif_lzw_messages.h"
#include "lzw/interlace.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace kv {

void GifWriter::flush() {
    if (count_ == 0) return;
    buffer_[0] = std::uint8_t(count_);
    stream_.writeBuffer(buffer_, std::size_t(count_) + 1);
    count_ = 0;
}

namespace {

constexpr int kCodeLimit = 4095; // next free code at which the dictionary restarts
constexpr int kBlockBytes = 255; // data bytes of a full sub-block

// The code stream is packed into one byte buffer first and cut into sub-blocks at the
// end, so that emitting a code is a few arithmetic steps without a branch: on dithered
// pictures whether a pixel extends the string or ends it cannot be predicted.
struct LzwState {
    LzwPairTable table;            // (prefix, pixel) -> code
    int initBits = 0;              // minimum code size + 1
    int clearCode = 0;             // 2^cs
    int endCode = 0;               // clear + 1
    int width = 0;                 // current code width
    int maxCode = 0;               // largest code of that width (4096 at 12 bits)
    int freeCode = 0;              // next code to assign
    std::uint64_t acc = 0;         // bit accumulator, low bits first; bits above accBits are 0
    int accBits = 0;               // bits pending in acc (below 8 between codes)
    std::vector<std::uint8_t> bytes; // the packed code stream; kept 8 bytes longer than used
    std::size_t used = 0;            // bytes of the code stream so far

    // Room for `codes` more codes (each adds at most two bytes) and the 8-byte stores.
    void reserve(std::size_t codes) {
        const std::size_t need = used + 2 * codes + 16;
        if (bytes.size() < need) bytes.resize(std::max(need, 2 * bytes.size()));
    }
    // Adds `code` when `keep` is all ones, nothing when it is 0; the whole bytes move to
    // the buffer.
    [[gnu::always_inline]] inline void put(std::uint32_t code, std::uint32_t keep) {
        acc |= std::uint64_t(code & keep) << accBits;
        accBits += width & int(keep);
        std::memcpy(bytes.data() + used, &acc, 8);
        used += std::size_t(accBits >> 3);
        acc >>= accBits & ~7;
        accBits &= 7;
    }
    // Widens the code after a code went out, as the next free code requires.
    [[gnu::always_inline]] inline void widen() {
        if (freeCode > maxCode) {
            ++width;
            maxCode = width == 12 ? 4096 : (1 << width) - 1;
        }
    }
    // The dictionary is full: restart it and send the clear code, after which the width
    // starts again.
    void restart() {
        table.clear();
        freeCode = clearCode + 2;
        reserve(1);
        put(std::uint32_t(clearCode), ~0u);
        width = initBits;
        maxCode = (1 << width) - 1;
    }
    // The last code: pending bits go out as whole bytes, zero above.
    void finish() {
        reserve(2);
        put(std::uint32_t(endCode), ~0u);
        widen();
        if (accBits > 0) bytes[used++] = std::uint8_t(acc);
        acc = 0;
        accBits = 0;
    }
    // The code stream written so far as sub-blocks of 255 bytes, the last one shorter.
    // With `whole` false only the full sub-blocks go out.
    void writeBlocks(Stream& s, bool whole) const {
        std::uint8_t block[kBlockBytes + 1];
        for (std::size_t at = 0; at < used; at += kBlockBytes) {
            const std::size_t n = std::min<std::size_t>(kBlockBytes, used - at);
            if (n < kBlockBytes && !whole) break;
            block[0] = std::uint8_t(n);
            std::memcpy(block + 1, bytes.data() + at, n);
            s.writeBuffer(block, n + 1);
        }
    }

    // One row of pixels; the prefix carries over from row to row. The state lives in
    // locals here: stores into the byte buffer could alias the members.
    template <bool kCheckRange>
    void encodeRow(const std::uint8_t* row, int from, int to, int& prefixIO, int colourCount, Stream& s) {
        reserve(std::size_t(to - from) + 2);
        std::uint8_t* out = bytes.data();
        const std::uint16_t* const codes = table.codes();
        int prefix = prefixIO;
        std::uint64_t a;
        int bits, w, next, maxc;
        std::size_t n;
        auto load = [&] {
            a = acc;
            bits = accBits;
            w = width;
            maxc = maxCode;
            next = freeCode;
            n = used;
        };
        load();
        auto save = [&] {
            prefixIO = prefix;
            acc = a;
            accBits = bits;
            width = w;
            maxCode = maxc;
            freeCode = next;
            used = n;
        };
        for (int x = from; x < to; ++x) {
            const int pixel = row[x];
            if (kCheckRange && pixel >= colourCount) {
                save();
                writeBlocks(s, false); // what a writer of whole sub-blocks would have sent
                throw GifError(gifmsg::ColorNotInTable);
            }
            const std::uint32_t key = (std::uint32_t(pixel) << 12) | std::uint32_t(prefix);
            if (const int code = codes[key]) {
                prefix = code;
                continue;
            }
            // The string ends here: the prefix goes out and the pair is entered. (A branch,
            // not a select: a predicted end lets the next probe start from the pixel alone.)
            a |= std::uint64_t(std::uint32_t(prefix)) << bits;
            bits += w;
            std::memcpy(out + n, &a, 8);
            n += std::size_t(bits >> 3);
            a >>= bits & ~7;
            bits &= 7;
            if ((next > maxc) | (next >= kCodeLimit)) [[unlikely]] {
                // A new width, or (at the limit) a restart of the dictionary.
                if (next > maxc) {
                    ++w;
                    maxc = w == 12 ? 4096 : (1 << w) - 1;
                }
                if (next >= kCodeLimit) {
                    prefix = pixel;
                    save();
                    restart();
                    reserve(std::size_t(to - x) + 2);
                    out = bytes.data();
                    load();
                    continue;
                }
            }
            table.enter(key, next++);
            prefix = pixel;
        }
        save();
    }
};

} // namespace

void LzwEncoder::encode(Stream& stream, int bitsPerPixel, int colourCount, const std::uint8_t* pixels,
                         bool interlaced, int height, int width) {
    auto st = std::make_unique<LzwState>();
    // Pixels are bytes: a code size above 8 would only push the clear code past the table.
    const int cs = std::clamp(bitsPerPixel, 2, 8);
    stream.writeByte(std::uint8_t(cs));
    st->initBits = cs + 1;
    st->width = st->initBits;
    st->maxCode = (1 << st->width) - 1;
    st->clearCode = 1 << cs;
    st->endCode = st->clearCode + 1;
    st->freeCode = st->clearCode + 2;
    st->reserve(std::size_t(width > 0 && height > 0 ? width : 0) + 2);
    st->put(std::uint32_t(st->clearCode), ~0u);
    st->widen();

    if (width > 0 && height > 0 && pixels) {
        // Every byte is below 256: the range check matters only for smaller maps.
        const bool checkRange = colourCount < 256;
        InterlaceRows rows(height, interlaced);
        const std::uint8_t* row = pixels;
        if (checkRange && row[0] >= colourCount) {
            st->writeBlocks(stream, false);
            throw GifError(gifmsg::ColorNotInTable);
        }
        int prefix = row[0];
        int x = 1;
        for (;;) {
            if (checkRange) st->encodeRow<true>(row, x, width, prefix, colourCount, stream);
            else st->encodeRow<false>(row, x, width, prefix, colourCount, stream);
            if (!rows.next()) break;
            row = pixels + std::size_t(rows.row()) * std::size_t(width);
            x = 0;
        }
        st->reserve(1);
        st->put(std::uint32_t(prefix), ~0u);
        st->widen();
    }
    st->finish();
    st->writeBlocks(stream, true);
    stream.writeByte(0);
}

} // namespace kv
