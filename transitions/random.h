// The process-wide pseudo-random sequence the random dissolves draw from. It starts at 0
// and is never reseeded, so the same commands give the same pictures in every run.
#pragma once
#include <cstdint>

namespace kv {

// State of the sequence; 0 at start-up. Only the user-interface thread draws from it.
extern std::uint32_t RandomSeed;

// Advances `seed` by one linear congruential step and scales it into 0..range-1
// (0 when range is 0).
inline std::uint32_t NextRandom(std::uint32_t& seed, std::uint32_t range) {
    seed = seed * 134775813u + 1u;
    return std::uint32_t((std::uint64_t(seed) * range) >> 32);
}

// The next value of the process-wide sequence, in 0..range-1 (0 when range is 0).
inline std::uint32_t NextRandom(std::uint32_t range) { return NextRandom(RandomSeed, range); }

} // namespace kv
