// Octree colour quantizer (TColorQuantizer) and BuildOctreePalette. Nodes come from a
// pool sized once, so inserting a pixel never allocates.
#include "palette/color_reduction.h"


#include <algorithm>

namespace kv {
namespace {

constexpr int kLevels = 8;    // tree depth
constexpr int kNoNode = -1;   // an absent child or list end

struct TOctreeNode {
    bool leaf = false;
    std::uint32_t count = 0;                 // pixels summed into this node
    std::uint64_t red = 0, green = 0, blue = 0; // channel sums (64-bit: no overflow on big pictures)
    int child[8] = {kNoNode, kNoNode, kNoNode, kNoNode, kNoNode, kNoNode, kNoNode, kNoNode};
    int nextReducible = kNoNode;             // next node of the same level's reducible list
};

class TColorQuantizer {
public:
    TColorQuantizer(int maxColors, int colorBits) : maxColors_(maxColors), colorBits_(std::clamp(colorBits, 1, 8)) {
        reducible_.fill(kNoNode);
        // Never more than (max colours + 1) leaves; each brings at most colorBits new nodes.
        pool_.reserve(std::size_t(maxColors + 2) * std::size_t(colorBits_ + 1) + 1);
        root_ = NewNode(0);
    }

    void AddColor(int r, int g, int b) {
        int node = root_;
        for (int level = 0;; ++level) {
            if (pool_[node].leaf) {
                TOctreeNode& n = pool_[node];
                ++n.count;
                n.red += std::uint32_t(r);
                n.green += std::uint32_t(g);
                n.blue += std::uint32_t(b);
                break;
            }
            const int shift = 7 - level;
            const int i = (((r >> shift) & 1) << 2) | (((g >> shift) & 1) << 1) | ((b >> shift) & 1);
            if (pool_[node].child[i] == kNoNode) {
                const int c = NewNode(level + 1);
                pool_[node].child[i] = c;
            }
            node = pool_[node].child[i];
        }
        while (leaves_ > maxColors_) Reduce();
    }

    void Colors(std::vector<TPaletteEntry>& out) const { Walk(root_, out); }

private:
    int NewNode(int level) {
        int id;
        if (!free_.empty()) {
            id = free_.back();
            free_.pop_back();
            pool_[id] = TOctreeNode{};
        } else {
            id = int(pool_.size());
            pool_.emplace_back();
        }
        if (level == colorBits_) {
            pool_[id].leaf = true;
            ++leaves_;
        } else {
            pool_[id].nextReducible = reducible_[level];
            reducible_[level] = id;
        }
        return id;
    }

    void Reduce() {
        int level = colorBits_ - 1;
        while (level > 0 && reducible_[level] == kNoNode) --level;
        const int node = reducible_[level];
        if (node == kNoNode) return;
        reducible_[level] = pool_[node].nextReducible;
        TOctreeNode& n = pool_[node];
        int children = 0;
        for (int& c : n.child) {
            if (c == kNoNode) continue;
            const TOctreeNode& ch = pool_[c];
            n.count += ch.count;
            n.red += ch.red;
            n.green += ch.green;
            n.blue += ch.blue;
            free_.push_back(c);
            c = kNoNode;
            ++children;
        }
        n.leaf = true;
        leaves_ -= children - 1;
    }

    void Walk(int node, std::vector<TPaletteEntry>& out) const {
        const TOctreeNode& n = pool_[node];
        if (n.leaf) {
            TPaletteEntry e;
            if (n.count > 0) {
                e.r = std::uint8_t(n.red / n.count);
                e.g = std::uint8_t(n.green / n.count);
                e.b = std::uint8_t(n.blue / n.count);
            }
            out.push_back(e);
            return;
        }
        for (int c : n.child)
            if (c != kNoNode) Walk(c, out);
    }

    int maxColors_;
    int colorBits_;
    int leaves_ = 0;
    int root_ = kNoNode;
    std::vector<TOctreeNode> pool_;
    std::vector<int> free_;
    std::array<int, kLevels> reducible_; // last-in first-out, per level
};

TBitmap As24Bit(const TBitmap& source) {
    if (source.PixelFormat() == TPixelFormat::pf24bit) return source;
    TBitmap copy(source);
    copy.SetPixelFormat(TPixelFormat::pf24bit);
    return copy;
}

} // namespace

TGIFPalette BuildOctreePalette(const TBitmap& Source, int Colours, int ColourBits, bool WithSystemColours) {
    const TBitmap* src = &Source;
    TBitmap converted;
    if (Source.PixelFormat() != TPixelFormat::pf24bit) {
        converted = As24Bit(Source);
        src = &converted;
    }
    Colours = std::clamp(Colours, 1, 256);
    const int octreeColours = WithSystemColours ? std::max(1, Colours - 20) : Colours;
    TColorQuantizer q(octreeColours, ColourBits);
    for (int y = 0; y < src->Height(); ++y) {
        const std::uint8_t* p = src->ScanLine(y);
        for (int x = 0; x < src->Width(); ++x, p += 3) q.AddColor(p[2], p[1], p[0]);
    }
    TGIFPalette tree;
    tree.reserve(std::size_t(octreeColours) + 8);
    q.Colors(tree);
    if (int(tree.size()) > octreeColours) tree.resize(std::size_t(octreeColours));

    TGIFPalette pal;
    if (WithSystemColours) {
        const TGIFPalette& sys = DefaultSystemPalette();
        pal.assign(std::size_t(Colours), TPaletteEntry{});
        const int half = 10;
        for (int i = 0; i < half; ++i) pal[std::size_t(i)] = sys[std::size_t(i)];
        for (int i = 0; i < half && Colours - half + i >= half; ++i)
            pal[std::size_t(Colours - half + i)] = sys[std::size_t(half + i)];
        for (std::size_t i = 0; i < tree.size() && half + i < std::size_t(Colours - half); ++i)
            pal[half + i] = tree[i];
    } else {
        pal.assign(std::size_t(Colours), TPaletteEntry{});
        std::copy(tree.begin(), tree.end(), pal.begin());
    }
    return pal;
}

} // namespace kv
