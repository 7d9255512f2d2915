// RandomPoints and RandomBoxes: scattered pixels or 8 x 8 boxes of B are copied onto M,
// step after step, positions drawn from the process-wide random sequence.
#include "transitions/effect_kernels.h"
#include "transitions/random.h"

#include <algorithm>
#include <limits>

namespace kv::transition_detail {

namespace {

// The running total after this step goes into `placedCount`; returns how many to add now.
std::int64_t TakeNewCount(std::int64_t total, std::int32_t& placedCount) {
    total = std::min<std::int64_t>(total, std::numeric_limits<std::int32_t>::max());
    const std::int64_t d = total - placedCount;
    placedCount = std::int32_t(total);
    return d;
}

} // namespace

void RandomStep(const StepOperands& s, TransitionEffect effect, std::int32_t& placedCount) {
    const std::int64_t k = s.k, n = s.n, W = s.W, H = s.H;
    if (k == 0) {
        CopyWhole(s, s.A);
        return;
    }
    // Draw from a local copy: stores into pixel rows could otherwise alias the seed.
    std::uint32_t seed = RandomSeed;
    if (effect == TransitionEffect::RandomPoints) {
        const std::int64_t d = TakeNewCount(RoundHalfEven(k * k * W, n), placedCount);
        const auto range = std::uint32_t(W);
        for (std::int64_t y = 0; y < H && d > 0; ++y) {
            const std::uint8_t* b = s.B.scanLine(int(y));
            std::uint8_t* m = s.M.scanLine(int(y));
            for (std::int64_t i = 0; i < d; ++i) {
                const std::uint32_t x = NextRandom(seed, range);
                if (x < range) std::memcpy(m + 3 * std::size_t(x), b + 3 * std::size_t(x), 3);
            }
        }
        if (d > 0 && W > 0) {
            CountRead(s, 3 * std::uint64_t(d) * std::uint64_t(H));
            CountWritten(s, 3 * std::uint64_t(d) * std::uint64_t(H));
        }
    } else if (effect == TransitionEffect::RandomBoxes) {
        const std::int64_t cells = W * H / 64;
        const std::int64_t d = TakeNewCount(RoundHalfEven(cells * k * k, n), placedCount);
        constexpr std::uint32_t kCellMask = ~std::uint32_t(7); // boxes sit on an 8-pixel grid
        for (std::int64_t i = 0; i < d; ++i) {
            const std::uint32_t x = NextRandom(seed, std::uint32_t(W)) & kCellMask;
            const std::uint32_t y = NextRandom(seed, std::uint32_t(H)) & kCellMask;
            CopyBlock(s, x, y, s.B, x, y, 8, 8);
        }
    }
    RandomSeed = seed;
}

} // namespace kv::transition_detail
