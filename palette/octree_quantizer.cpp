// Octree colour quantizer (ColorQuantizer) and BuildOctreePalette. Nodes come from a
// pool sized once, so inserting a pixel never allocates.
#include "palette/color_reduction.h"


#include <algorithm>

namespace kv {
namespace {

constexpr int kLevels = 8;    // tree depth
constexpr int kNoNode = -1;   // an absent child or list end

struct OctreeNode {
    bool leaf = false;
    std::uint32_t count = 0;                 // pixels summed into this node
    std::uint64_t red = 0, green = 0, blue = 0; // channel sums (64-bit: no overflow on big pictures)
    int child[8] = {kNoNode, kNoNode, kNoNode, kNoNode, kNoNode, kNoNode, kNoNode, kNoNode};
    int nextReducible = kNoNode;             // next node of the same level's reducible list
};

class ColorQuantizer {
public:
    ColorQuantizer(int maxColors, int colorBits) : maxColors_(maxColors), colorBits_(std::clamp(colorBits, 1, 8)) {
        reducible_.fill(kNoNode);
        // Never more than (max colours + 1) leaves; each brings at most colorBits new nodes.
        pool_.reserve(std::size_t(maxColors + 2) * std::size_t(colorBits_ + 1) + 1);
        root_ = newNode(0);
    }

    void addColor(int r, int g, int b) {
        int node = root_;
        for (int level = 0;; ++level) {
            if (pool_[node].leaf) {
                OctreeNode& n = pool_[node];
                ++n.count;
                n.red += std::uint32_t(r);
                n.green += std::uint32_t(g);
                n.blue += std::uint32_t(b);
                break;
            }
            const int shift = 7 - level;
            const int i = (((r >> shift) & 1) << 2) | (((g >> shift) & 1) << 1) | ((b >> shift) & 1);
            if (pool_[node].child[i] == kNoNode) {
                const int c = newNode(level + 1);
                pool_[node].child[i] = c;
            }
            node = pool_[node].child[i];
        }
        while (leaves_ > maxColors_) reduce();
    }

    void colors(std::vector<PaletteEntry>& out) const { walk(root_, out); }

private:
    int newNode(int level) {
        int id;
        if (!free_.empty()) {
            id = free_.back();
            free_.pop_back();
            pool_[id] = OctreeNode{};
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

    void reduce() {
        int level = colorBits_ - 1;
        while (level > 0 && reducible_[level] == kNoNode) --level;
        const int node = reducible_[level];
        if (node == kNoNode) return;
        reducible_[level] = pool_[node].nextReducible;
        OctreeNode& n = pool_[node];
        int children = 0;
        for (int& c : n.child) {
            if (c == kNoNode) continue;
            const OctreeNode& ch = pool_[c];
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

    void walk(int node, std::vector<PaletteEntry>& out) const {
        const OctreeNode& n = pool_[node];
        if (n.leaf) {
            PaletteEntry e;
            if (n.count > 0) {
                e.r = std::uint8_t(n.red / n.count);
                e.g = std::uint8_t(n.green / n.count);
                e.b = std::uint8_t(n.blue / n.count);
            }
            out.push_back(e);
            return;
        }
        for (int c : n.child)
            if (c != kNoNode) walk(c, out);
    }

    int maxColors_;
    int colorBits_;
    int leaves_ = 0;
    int root_ = kNoNode;
    std::vector<OctreeNode> pool_;
    std::vector<int> free_;
    std::array<int, kLevels> reducible_; // last-in first-out, per level
};

Raster As24Bit(const Raster& source) {
    if (source.pixelFormat() == PixelFormat::Bgr24) return source;
    Raster copy(source);
    copy.setPixelFormat(PixelFormat::Bgr24);
    return copy;
}

} // namespace

GifPalette BuildOctreePalette(const Raster& source, int Colours, int ColourBits, bool WithSystemColours) {
    const Raster* src = &source;
    Raster converted;
    if (source.pixelFormat() != PixelFormat::Bgr24) {
        converted = As24Bit(source);
        src = &converted;
    }
    Colours = std::clamp(Colours, 1, 256);
    const int octreeColours = WithSystemColours ? std::max(1, Colours - 20) : Colours;
    ColorQuantizer q(octreeColours, ColourBits);
    for (int y = 0; y < src->height(); ++y) {
        const std::uint8_t* p = src->scanLine(y);
        for (int x = 0; x < src->width(); ++x, p += 3) q.addColor(p[2], p[1], p[0]);
    }
    GifPalette tree;
    tree.reserve(std::size_t(octreeColours) + 8);
    q.colors(tree);
    if (int(tree.size()) > octreeColours) tree.resize(std::size_t(octreeColours));

    GifPalette pal;
    if (WithSystemColours) {
        const GifPalette& sys = DefaultSystemPalette();
        pal.assign(std::size_t(Colours), PaletteEntry{});
        const int half = 10;
        for (int i = 0; i < half; ++i) pal[std::size_t(i)] = sys[std::size_t(i)];
        for (int i = 0; i < half && Colours - half + i >= half; ++i)
            pal[std::size_t(Colours - half + i)] = sys[std::size_t(half + i)];
        for (std::size_t i = 0; i < tree.size() && half + i < std::size_t(Colours - half); ++i)
            pal[half + i] = tree[i];
    } else {
        pal.assign(std::size_t(Colours), PaletteEntry{});
        std::copy(tree.begin(), tree.end(), pal.begin());
    }
    return pal;
}

} // namespace kv
