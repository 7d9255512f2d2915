// ShareGlobalTable: which global table an optimised GIF gets, and which frames index into it.
#include "composer/gif_shared_table.h"

#include "core/worker_pool.h"
#include "gif/gif_document.h"
#include "gif/gif_extensions.h"
#include "core/stream.h"
#include "lzw/lzw_encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <future>
#include <numeric>
#include <optional>
#include <unordered_map>

namespace kv {

namespace {
constexpr int kDisposalDoNotDispose = 1;
} // namespace

// A frame on the global table goes without a table of its own.
void AddStoredFrame(GifDocument& doc, const StoredFrame& frame, std::uint16_t delay) {
    const IndexedPicture& p = frame.picture;
    Raster bitmap(p.width, p.height, PixelFormat::Indexed8);
    bitmap.palette() = frame.globalTable ? std::vector<Rgb>{kBlack} : p.palette;
    for (int y = 0; y < p.height; ++y)
        std::memcpy(bitmap.scanLine(y), p.indices.data() + std::size_t(y) * std::size_t(p.width), std::size_t(p.width));
    const int k = doc.add(bitmap);
    GifFrame& image = doc[k];
    if (frame.globalTable) {
        image.colorMap.clear();
        image.codeSize = frame.codeSize;
    }
    image.descriptor.left = std::uint16_t(frame.left);
    image.descriptor.top = std::uint16_t(frame.top);
    if (k == 0) image.addExtension<GifLoopExtension>().loops = 0;
    auto& control = image.addExtension<GifGraphicControlExtension>();
    control.delay = delay;
    control.setDisposal(kDisposalDoNotDispose);
    if (p.transparentIndex >= 0) {
        control.setTransparent(true);
        control.setTransparentColor(p.transparentIndex);
    }
}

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

// The colours a frame shows (entries its pixels use, the transparent one left out).
std::vector<Rgb> ShownColours(const IndexedPicture& p) {
    std::array<bool, 256> used{};
    for (std::uint8_t i : p.indices) used[i] = true;
    std::vector<Rgb> colours;
    for (int i = 0; i < int(p.palette.size()); ++i)
        if (used[std::size_t(i)] && i != p.transparentIndex) colours.push_back(p.palette[std::size_t(i)]);
    return colours;
}

// A global table to try, the frames that fit it and what each of them saves on it.
struct Candidate {
    std::vector<Rgb> table;
    std::unordered_map<Rgb, int> index; // colour to its entry
    int bits = 0;
};

// `colours` as a global table: the colours most frames use first (`uses`, counted only
// over frames whose colours are all in it), so that those frames code with small indices.
Candidate MakeCandidate(const std::vector<Rgb>& colours, const std::vector<int>& uses) {
    std::vector<int> order(colours.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return uses[std::size_t(a)] > uses[std::size_t(b)]; });
    Candidate c;
    for (int k = 0; k < int(order.size()); ++k) {
        const Rgb colour = colours[std::size_t(order[std::size_t(k)])];
        c.table.push_back(colour);
        c.index.emplace(colour, k);
    }
    c.bits = TableBits(int(c.table.size()));
    return c;
}

// For one frame: its size with its own table, and on each candidate where it fits and is
// smaller, the frame there and the bytes it saves.
std::vector<std::optional<std::pair<StoredFrame, std::size_t>>> Moves(const StoredFrame& frame,
                                                                      const std::vector<Candidate>& candidates) {
    std::vector<std::optional<std::pair<StoredFrame, std::size_t>>> out(candidates.size());
    std::size_t own = 0;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        const Candidate& c = candidates[k];
        std::vector<int> toGlobal(frame.picture.palette.size(), kNone);
        for (std::size_t i = 0; i < toGlobal.size(); ++i) {
            const auto it = c.index.find(frame.picture.palette[i]);
            if (it != c.index.end()) toGlobal[i] = it->second;
        }
        std::optional<StoredFrame> shared = OnGlobalTable(frame, toGlobal, c.bits);
        if (!shared) continue;
        if (own == 0) {
            const int bits = TableBits(int(frame.picture.palette.size()));
            own = (std::size_t(3) << bits) + DataBytes(frame.picture, bits);
        }
        const std::size_t bytes = DataBytes(shared->picture, shared->codeSize);
        if (bytes < own) out[k].emplace(std::move(*shared), own - bytes);
    }
    return out;
}

} // namespace

int TableBits(int colours) {
    int bits = 1;
    while ((1 << bits) < colours) ++bits;
    return bits;
}

void GlobalTableChooser::add(const StoredFrame& frame) {
    const std::size_t index = count_++;
    if (frame.globalTable) anyGlobal_ = true;
    const std::vector<Rgb> shown = ShownColours(frame.picture);
    // Two tables to try: the first frame's colours (the frame most others build on, and
    // on a screen recording the desktop every pointer frame shows), and every colour of the
    // animation when they fit in one table.
    if (index == 0) {
        first_.list = shown;
        first_.uses.assign(shown.size(), 0);
        for (int i = 0; i < int(shown.size()); ++i) first_.position.emplace(shown[std::size_t(i)], i);
    }
    const bool insideFirst =
        std::all_of(shown.begin(), shown.end(), [&](Rgb c) { return first_.position.count(c) > 0; });
    if (insideFirst)
        for (Rgb c : shown) ++first_.uses[std::size_t(first_.position[c])];
    if (allFit_) {
        for (Rgb c : shown) {
            const auto [it, added] = all_.position.emplace(c, int(all_.list.size()));
            if (added) {
                all_.list.push_back(c);
                all_.uses.push_back(0);
            }
            ++all_.uses[std::size_t(it->second)];
        }
        if (all_.list.size() > 256) {
            allFit_ = false;
            all_ = Colours();
            std::erase_if(held_, [](const Held& h) { return !h.insideFirst; });
        }
    }
    if (insideFirst || allFit_) held_.push_back(Held{index, frame, insideFirst});
}

std::vector<Rgb> GlobalTableChooser::choose(WorkerPool* pool, std::vector<std::pair<std::size_t, StoredFrame>>& moved) {
    moved.clear();
    if (count_ < 2 || anyGlobal_) return {};
    std::vector<Candidate> candidates;
    if (!first_.list.empty() && first_.list.size() <= 256) candidates.push_back(MakeCandidate(first_.list, first_.uses));
    if (allFit_ && all_.list.size() > first_.list.size()) candidates.push_back(MakeCandidate(all_.list, all_.uses));
    if (candidates.empty()) return {};

    // Each held frame on each table (no other frame fits either): a pure function of the
    // frame, on the pool when there is one.
    using FrameMoves = std::vector<std::optional<std::pair<StoredFrame, std::size_t>>>;
    std::vector<FrameMoves> moves(held_.size());
    if (pool) {
        std::vector<std::future<FrameMoves>> pending;
        for (const Held& h : held_)
            pending.push_back(pool->submit([&f = h.frame, &candidates] { return Moves(f, candidates); }));
        for (auto& p : pending) WorkerPool::wait(p); // every job reads `held_` and `candidates`: none may outlive them
        for (std::size_t f = 0; f < held_.size(); ++f) moves[f] = pending[f].get();
    } else {
        for (std::size_t f = 0; f < held_.size(); ++f) moves[f] = Moves(held_[f].frame, candidates);
    }

    // The table that saves most, if any saves at all.
    int best = -1;
    std::int64_t bestSaved = 0;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        std::int64_t saved = -(std::int64_t(3) << candidates[k].bits);
        for (const auto& m : moves)
            if (m[k]) saved += std::int64_t(m[k]->second);
        if (saved > bestSaved) {
            bestSaved = saved;
            best = int(k);
        }
    }
    if (best < 0) return {};
    for (std::size_t f = 0; f < held_.size(); ++f)
        if (moves[f][std::size_t(best)]) moved.emplace_back(held_[f].index, std::move(moves[f][std::size_t(best)]->first));
    return std::move(candidates[std::size_t(best)].table);
}

std::vector<Rgb> ShareGlobalTable(std::vector<StoredFrame>& frames, WorkerPool* pool) {
    GlobalTableChooser chooser;
    for (const StoredFrame& f : frames) chooser.add(f);
    std::vector<std::pair<std::size_t, StoredFrame>> moved;
    std::vector<Rgb> table = chooser.choose(pool, moved);
    for (auto& [index, frame] : moved) frames[index] = std::move(frame);
    return table;
}

} // namespace kv
