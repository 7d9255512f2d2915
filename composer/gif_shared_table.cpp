// ShareFirstFrameTable: which frames of an optimised GIF index into the global table.
#include "composer/gif_shared_table.h"

#include "composer/worker_pool.h"
#include "core/stream.h"
#include "gif/lzw_encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <future>
#include <numeric>
#include <optional>
#include <unordered_map>

namespace kv {

namespace {

constexpr int kNone = -1;

// Image-data bytes of `indices` coded with LZW minimum code size `bits`.
std::size_t DataBytes(const IndexedPicture& p, int bits) {
    MemoryStream m;
    LzwEncoder().encode(m, bits, 1 << bits, p.indices.data(), false, p.height, p.width);
    return m.data().size();
}

// `frame` indexing into the global table through `toGlobal` (its palette index to the
// global index, kNone when the colour is not there), when every colour it uses is there and
// an entry is left over for its transparent pixels; else nothing.
std::optional<StoredFrame> OnGlobalTable(const StoredFrame& frame, const std::vector<int>& toGlobal, int globalBits) {
    const IndexedPicture& p = frame.picture;
    std::array<bool, 256> used{};
    for (std::uint8_t i : p.indices) used[i] = true;
    std::array<bool, 256> taken{};
    int highest = 0;
    for (int i = 0; i < int(p.palette.size()); ++i) {
        if (!used[std::size_t(i)] || i == p.transparentIndex) continue;
        const int g = toGlobal[std::size_t(i)];
        if (g == kNone) return std::nullopt;
        taken[std::size_t(g)] = true;
        highest = std::max(highest, g);
    }
    int transparent = kNone;
    if (p.transparentIndex >= 0) {
        // The lowest free entry keeps the codes small; padding entries count too.
        for (int g = 0; g < (1 << globalBits) && transparent == kNone; ++g)
            if (!taken[std::size_t(g)]) transparent = g;
        if (transparent == kNone) return std::nullopt;
        highest = std::max(highest, transparent);
    }
    StoredFrame shared;
    shared.left = frame.left;
    shared.top = frame.top;
    shared.globalTable = true;
    shared.codeSize = std::max(2, int(std::bit_width(unsigned(highest))));
    shared.picture.width = p.width;
    shared.picture.height = p.height;
    shared.picture.transparentIndex = transparent;
    shared.picture.indices.resize(p.indices.size());
    for (std::size_t k = 0; k < p.indices.size(); ++k) {
        const int i = p.indices[k];
        shared.picture.indices[k] = std::uint8_t(i == p.transparentIndex ? transparent : toGlobal[std::size_t(i)]);
    }
    return shared;
}

// The frame on the global table when that is smaller than its own table and data.
std::optional<StoredFrame> Cheaper(const StoredFrame& frame, const std::vector<int>& toGlobal, int globalBits) {
    std::optional<StoredFrame> shared = OnGlobalTable(frame, toGlobal, globalBits);
    if (!shared) return std::nullopt;
    const int bits = TableBits(int(frame.picture.palette.size()));
    const std::size_t own = (std::size_t(3) << bits) + DataBytes(frame.picture, bits);
    if (DataBytes(shared->picture, shared->codeSize) >= own) return std::nullopt;
    return shared;
}

} // namespace

int TableBits(int colours) {
    int bits = 1;
    while ((1 << bits) < colours) ++bits;
    return bits;
}

std::vector<Rgb> ShareFirstFrameTable(std::vector<StoredFrame>& frames, WorkerPool* pool) {
    if (frames.size() < 2 || frames[0].globalTable || frames[0].picture.transparentIndex >= 0) return {};
    const std::vector<Rgb>& first = frames[0].picture.palette;
    if (first.empty() || first.size() > 256) return {};
    std::unordered_map<Rgb, int> firstIndex;
    for (int i = int(first.size()) - 1; i >= 0; --i) firstIndex[first[std::size_t(i)]] = i;

    // How many later frames use each colour of the first table, counting only frames that
    // use nothing else: those are the ones that can move.
    std::vector<int> uses(first.size(), 0);
    bool anyInside = false;
    for (std::size_t f = 1; f < frames.size(); ++f) {
        const IndexedPicture& p = frames[f].picture;
        if (frames[f].globalTable) continue;
        std::array<bool, 256> used{};
        for (std::uint8_t i : p.indices) used[i] = true;
        std::vector<int> colours;
        bool inside = true;
        for (int i = 0; i < int(p.palette.size()) && inside; ++i) {
            if (!used[std::size_t(i)] || i == p.transparentIndex) continue;
            const auto it = firstIndex.find(p.palette[std::size_t(i)]);
            if (it == firstIndex.end()) inside = false;
            else colours.push_back(it->second);
        }
        if (!inside) continue;
        anyInside = true;
        for (int c : colours) ++uses[std::size_t(c)];
    }
    if (!anyInside) return {};

    // The most shared colours first, so that the frames using them code with small indices.
    std::vector<int> order(first.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return uses[std::size_t(a)] > uses[std::size_t(b)]; });
    std::vector<int> rank(first.size());
    std::vector<Rgb> global(first.size());
    for (int k = 0; k < int(order.size()); ++k) {
        rank[std::size_t(order[std::size_t(k)])] = k;
        global[std::size_t(k)] = first[std::size_t(order[std::size_t(k)])];
    }
    const int globalBits = TableBits(int(global.size()));

    // Later frames: each colour of their table to its place in the global one.
    std::vector<std::future<std::optional<StoredFrame>>> pending;
    std::vector<std::optional<StoredFrame>> choice(frames.size());
    for (std::size_t f = 1; f < frames.size(); ++f) {
        if (frames[f].globalTable) continue;
        std::vector<int> toGlobal(frames[f].picture.palette.size(), kNone);
        for (std::size_t i = 0; i < toGlobal.size(); ++i) {
            const auto it = firstIndex.find(frames[f].picture.palette[i]);
            if (it != firstIndex.end()) toGlobal[i] = rank[std::size_t(it->second)];
        }
        auto job = [&frame = frames[f], toGlobal = std::move(toGlobal), globalBits] {
            return Cheaper(frame, toGlobal, globalBits);
        };
        if (pool) pending.push_back(pool->submit(std::move(job)));
        else choice[f] = job();
    }
    if (pool) {
        for (auto& p : pending) p.wait(); // every job reads `frames`: none may outlive it
        std::size_t next = 0;
        for (std::size_t f = 1; f < frames.size(); ++f)
            if (!frames[f].globalTable) choice[f] = pending[next++].get();
    }
    bool any = false;
    for (std::size_t f = 1; f < frames.size(); ++f)
        if (choice[f]) {
            frames[f] = std::move(*choice[f]);
            any = true;
        }
    if (!any) return {};

    // The first frame itself: the same table in the new order, so the same size.
    StoredFrame& head = frames[0];
    for (std::uint8_t& i : head.picture.indices) i = std::uint8_t(rank[i]);
    head.picture.palette.clear();
    head.globalTable = true;
    head.codeSize = std::max(2, globalBits);
    return global;
}

} // namespace kv
