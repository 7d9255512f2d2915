// Hand-built LZW code streams for tests: GIF (LSB-first, widening when the next free code
// reaches the width's limit) and TIFF (MSB-first, one code early), written and parsed with
// the standards' width rules so the tests need not trust our codecs for them.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

namespace kv::test {

class GifCodeWriter {
public:
    explicit GifCodeWriter(int cs) : cs_(cs) { reset(); }
    // Appends a code at the current width, then advances the width like a decoder would.
    void put(int code) {
        acc_ |= std::uint64_t(code) << bits_;
        bits_ += width_;
        while (bits_ >= 8) {
            bytes_.push_back(std::uint8_t(acc_));
            acc_ >>= 8;
            bits_ -= 8;
        }
        if (code == (1 << cs_)) {
            reset();
            return;
        }
        if (first_) {
            first_ = false;
            return;
        }
        if (next_ < 4096) ++next_;
        if (next_ == (1 << width_) && width_ < 12) ++width_;
    }
    int nextFree() const { return next_; }
    int width() const { return width_; }
    // The image-data block: code size byte, 255-byte sub-blocks, terminator.
    std::vector<std::uint8_t> block() const {
        std::vector<std::uint8_t> data = bytes_;
        if (bits_ > 0) data.push_back(std::uint8_t(acc_));
        std::vector<std::uint8_t> out = {std::uint8_t(cs_)};
        for (std::size_t i = 0; i < data.size(); i += 255) {
            std::size_t n = std::min<std::size_t>(255, data.size() - i);
            out.push_back(std::uint8_t(n));
            out.insert(out.end(), data.begin() + long(i), data.begin() + long(i + n));
        }
        out.push_back(0);
        return out;
    }

private:
    void reset() {
        width_ = cs_ + 1;
        next_ = (1 << cs_) + 2;
        first_ = true;
    }
    int cs_, width_ = 0, next_ = 0;
    bool first_ = true;
    std::uint64_t acc_ = 0;
    int bits_ = 0;
    std::vector<std::uint8_t> bytes_;
};

// Splits an image-data block into its code values (GIF rules), stopping at the end code.
inline std::vector<int> ParseGifCodes(const std::vector<std::uint8_t>& block) {
    const int cs = block[0];
    std::vector<std::uint8_t> data;
    for (std::size_t p = 1; p < block.size() && block[p] != 0; p += block[p] + 1u)
        data.insert(data.end(), block.begin() + long(p + 1), block.begin() + long(p + 1 + block[p]));
    std::vector<int> codes;
    const int clear = 1 << cs;
    int width = cs + 1, next = clear + 2;
    bool first = true;
    std::size_t bit = 0;
    while (bit + std::size_t(width) <= data.size() * 8) {
        int code = 0;
        for (int k = 0; k < width; ++k, ++bit) code |= ((data[bit >> 3] >> (bit & 7)) & 1) << k;
        codes.push_back(code);
        if (code == clear + 1) break;
        if (code == clear) {
            width = cs + 1;
            next = clear + 2;
            first = true;
            continue;
        }
        if (first) {
            first = false;
            continue;
        }
        if (next < 4096) ++next;
        if (next == (1 << width) && width < 12) ++width;
    }
    return codes;
}

// Splits a TIFF LZW strip into its codes (MSB-first, early change), stopping at 257.
inline std::vector<int> ParseTiffCodes(const std::vector<std::uint8_t>& data) {
    std::vector<int> codes;
    int width = 9, next = 258;
    bool first = true;
    std::size_t bit = 0;
    while (bit + std::size_t(width) <= data.size() * 8) {
        int code = 0;
        for (int k = 0; k < width; ++k, ++bit) code = (code << 1) | ((data[bit >> 3] >> (7 - (bit & 7))) & 1);
        codes.push_back(code);
        if (code == 257) break;
        if (code == 256) {
            width = 9;
            next = 258;
            first = true;
            continue;
        }
        if (first) {
            first = false;
            continue;
        }
        ++next;
        if (next == 511) width = 10;
        if (next == 1023) width = 11;
        if (next == 2047) width = 12;
    }
    return codes;
}

// The codes of the compress(1)-style dictionary the still-picture GIF encoder and the TIFF
// encoder are specified with, written out plainly: 5003 slots, home slot
// (byte << 4) ^ prefix, probing down by 5003 - slot while the slot holds a key above 0. A probe that stops on key 0 (prefix 0,
// byte 0) stores the new pair over it; `zeroKeysOverwritten` counts those, the cases where
// this differs from an exact dictionary. Codes from clear + 2 are assigned while below
// `codeLimit`; then a clear starts over.
inline std::vector<int> HashedDictionaryCodes(const std::vector<std::uint8_t>& data, int clear, int codeLimit,
                                              int& zeroKeysOverwritten) {
    constexpr int kSlots = 5003;
    std::vector<std::int32_t> keys(kSlots, -1);
    std::vector<int> codeAt(kSlots);
    std::vector<int> out = {clear};
    int next = clear + 2, prefix = data[0];
    zeroKeysOverwritten = 0;
    for (std::size_t i = 1; i < data.size(); ++i) {
        const int c = data[i];
        const std::int32_t key = (c << 12) + prefix;
        int slot = (c << 4) ^ prefix;
        if (keys[slot] != key && keys[slot] >= 0) {
            const int d = slot == 0 ? 1 : kSlots - slot;
            do {
                slot -= d;
                if (slot < 0) slot += kSlots;
            } while (keys[slot] != key && keys[slot] > 0);
        }
        if (keys[slot] == key) {
            prefix = codeAt[slot];
            continue;
        }
        out.push_back(prefix);
        prefix = c;
        if (next < codeLimit) {
            if (keys[slot] == 0) ++zeroKeysOverwritten;
            keys[slot] = key;
            codeAt[slot] = next++;
        } else {
            std::fill(keys.begin(), keys.end(), -1);
            next = clear + 2;
            out.push_back(clear);
        }
    }
    out.push_back(prefix);
    out.push_back(clear + 1);
    return out;
}

} // namespace kv::test
