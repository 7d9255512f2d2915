// LzwPairTable: an LZW encoder's dictionary as a direct table, shared by the GIF and TIFF
// encoders.
#pragma once
#include <array>
#include <cstdint>

namespace kv {

// The code of each (prefix, symbol) pair entered since the last clear, at index
// symbol << 12 | prefix, 0 when absent (every entered code is above the clear and end
// codes). A lookup is one load with nothing to compare, which is what an encoder's
// per-pixel chain waits on; symbol-major, codes entered one after another with the same
// symbol (runs, flat areas) share a cache line.
//
// The 2 MiB stay with the thread from one encoder to the next, since fresh pages cost a
// fault and a zero-fill each, and a clear takes out only the pairs it entered, so the table
// is all zero between encoders. An encoder made while another one of its thread is alive
// gets a table of its own.
class LzwPairTable {
public:
    static constexpr std::uint32_t kPairs = std::uint32_t(256) << 12;
    static constexpr int kMostCodes = 4096;

    LzwPairTable();
    ~LzwPairTable();
    LzwPairTable(const LzwPairTable&) = delete;
    LzwPairTable& operator=(const LzwPairTable&) = delete;

    std::uint16_t* codes() const { return codes_; }
    void enter(std::uint32_t pair, int code) {
        codes_[pair] = std::uint16_t(code);
        pairs_[std::size_t(count_++)] = pair;
    }
    // The pairs entered since the last clear, in the order of their codes.
    const std::uint32_t* pairs() const { return pairs_.data(); }
    int count() const { return count_; }
    void clear();

private:
    std::uint16_t* codes_;
    bool* lent_ = nullptr;                        // the lending thread's flag; null for a table of its own
    std::array<std::uint32_t, kMostCodes> pairs_; // pairs entered since the last clear
    int count_ = 0;
};

} // namespace kv
