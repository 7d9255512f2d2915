// The string copy of the GIF LZW decoders: a code's string copied from where it was first
// written, earlier in the same pixel buffer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kv {

// Copies `n` bytes from earlier in the same buffer, 16 at a time: the source ends at or
// before `to` (nothing read is still to be written), and `to` has 16 bytes of room past
// the n. A string that starts fewer than 16 bytes before `to` (a run of one colour) makes
// a step's source and destination overlap, so each step moves its 16 bytes as one load
// and one store (memmove, which allows that); the bytes that matter all lie before `to`,
// where no step stores.
[[gnu::always_inline]] inline void CopyEarlier(std::uint8_t* to, const std::uint8_t* from, std::size_t n) {
    for (std::size_t k = 0; k < n; k += 16) std::memmove(to + k, from + k, 16);
}

} // namespace kv
