// Octree colour quantizer (ColorQuantizer) and BuildOctreePalette. Nodes come from a
// pool sized once, so inserting a pixel never allocates.
#include "palette/color_reduction.h"

#include <algorithm>
#include <array>

namespace kv {
namespace {

constexpr int kLevels = 8;     // tree depth
constexpr int kNoNode = -1;    // an absent child or list end
constexpr int kLeafMark = -2;  // every child link of a leaf holds this

// The links of a node: what a pixel's walk down the tree reads, half a cache line. A leaf
// has kLeafMark in all eight slots, so the walk learns "leaf" from the same load that
// would give it the child.
struct OctreeLinks {
    int child[8];
};

// What the leaves accumulate; touched only at the end of a walk and when reducing.
struct OctreeSums {
    std::uint64_t red = 0, green = 0, blue = 0; // channel sums (64-bit: no overflow on big pictures)
    std::uint32_t count = 0;                    // pixels summed into this node
    int nextReducible = kNoNode;                // next node of the same level's reducible list
    std::uint32_t path = 0;                     // child indices from the root, 3 bits a level
};

// Bit k of a byte moved to bit 3k: three of them interleave a colour into its octree path.
constexpr std::array<std::uint32_t, 256> kSpreadBits = [] {
    std::array<std::uint32_t, 256> t{};
    for (int v = 0; v < 256; ++v)
        for (int k = 0; k < 8; ++k) t[std::size_t(v)] |= std::uint32_t((v >> k) & 1) << (3 * k);
    return t;
}();

class ColorQuantizer {
public:
    ColorQuantizer(int maxColors, int colorBits) : maxColors_(maxColors), colorBits_(std::clamp(colorBits, 1, 8)) {
        reducible_.fill(kNoNode);
        shortcut_.fill(kNoNode);
        cellLeaf_.fill(0);
        // Never more than (max colours + 1) leaves; each brings at most colorBits new nodes.
        const std::size_t nodes = std::size_t(maxColors + 2) * std::size_t(colorBits_ + 1) + 1;
        links_.reserve(nodes);
        sums_.reserve(nodes);
        root_ = newNode(0);
    }

    void addColor(int r, int g, int b) {
        const std::uint32_t rgb = std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
        int node = lastLeaf_;
        // A run of one colour lands in the same leaf as long as no reduction moved it, and
        // so does every colour of a cell whose leaf is at most kCellLevels deep.
        const int cell = CellOf(r, g, b);
        if (node == kNoNode || rgb != lastRgb_) node = int(cellLeaf_[std::size_t(cell)]) - 1;
        if (node == kNoNode) {
            // Child index at level L: bits (7 - L) of red, green, blue, read from the path.
            const std::uint32_t path = kSpreadBits[std::size_t(r)] << 2 | kSpreadBits[std::size_t(g)] << 1 |
                                       kSpreadBits[std::size_t(b)];
            // The top three levels come from the shortcut table once a path was walked.
            int level = 0;
            node = root_;
            const std::uint32_t top = path >> 15;
            bool found = false;
            if (colorBits_ > kShortcutLevel && shortcut_[top] != kNoNode) {
                // Most pixels end at level 3 or 4 of a grown tree. Both cases are taken with
                // a select instead of the walk's exit branch, which mispredicts on every
                // change between them; anything else (a missing child, a deeper leaf) walks.
                const int atShortcut = shortcut_[top];
                const int below = links_[std::size_t(atShortcut)].child[(path >> 12) & 7];
                const int candidate = below == kLeafMark ? atShortcut : below;
                if (below != kNoNode && links_[std::size_t(candidate)].child[(path >> 9) & 7] == kLeafMark) {
                    node = candidate;
                    level = below == kLeafMark ? kShortcutLevel : kShortcutLevel + 1;
                    found = true;
                } else {
                    node = atShortcut;
                    level = kShortcutLevel;
                }
            }
            for (; !found; ++level) {
                if (level == kShortcutLevel && colorBits_ > kShortcutLevel) shortcut_[top] = node;
                // (path << 3) keeps the shift at 0 for the level-8 leaves, where any
                // index finds the leaf mark.
                const int i = int((path << 3) >> (24 - 3 * level)) & 7;
                int c = links_[std::size_t(node)].child[i];
                if (c == kLeafMark) break;
                if (c == kNoNode) {
                    c = newNode(level + 1);
                    sums_[std::size_t(c)].path = path >> (21 - 3 * level);
                    links_[std::size_t(node)].child[i] = c;
                }
                node = c;
            }
            if (level <= kCellLevels && node < 0xFFFF) cellLeaf_[std::size_t(cell)] = std::uint16_t(node + 1);
        }
        OctreeSums& n = sums_[std::size_t(node)];
        ++n.count;
        n.red += std::uint32_t(r);
        n.green += std::uint32_t(g);
        n.blue += std::uint32_t(b);
        lastRgb_ = rgb;
        lastLeaf_ = node;
        if (leaves_ > maxColors_) {
            while (leaves_ > maxColors_ && reduce()) {
            }
            lastLeaf_ = kNoNode;
        }
    }

    void colors(std::vector<PaletteEntry>& out) const { walk(root_, out); }

private:
    bool isLeaf(int node) const { return links_[std::size_t(node)].child[0] == kLeafMark; }

    int newNode(int level) {
        const bool leaf = level == colorBits_;
        OctreeLinks links;
        std::fill(std::begin(links.child), std::end(links.child), leaf ? kLeafMark : kNoNode);
        int id;
        if (!free_.empty()) {
            id = free_.back();
            free_.pop_back();
            links_[std::size_t(id)] = links;
            sums_[std::size_t(id)] = OctreeSums{};
        } else {
            id = int(links_.size());
            links_.push_back(links);
            sums_.emplace_back();
        }
        if (leaf) {
            ++leaves_;
        } else {
            sums_[std::size_t(id)].nextReducible = reducible_[std::size_t(level)];
            reducible_[std::size_t(level)] = id;
        }
        return id;
    }

    // Folds the most recently added node of the deepest level with one into a leaf.
    bool reduce() {
        int level = colorBits_ - 1;
        while (level > 0 && reducible_[std::size_t(level)] == kNoNode) --level;
        const int node = reducible_[std::size_t(level)];
        if (node == kNoNode) return false;
        // Folding a node above the shortcut level frees nodes the shortcuts may point at.
        if (level < kShortcutLevel) shortcut_.fill(kNoNode);
        if (level < kCellLevels) forgetCells(sums_[std::size_t(node)].path, level);
        OctreeSums& n = sums_[std::size_t(node)];
        reducible_[std::size_t(level)] = n.nextReducible;
        int children = 0;
        for (int& c : links_[std::size_t(node)].child) {
            if (c != kNoNode) {
                const OctreeSums& ch = sums_[std::size_t(c)];
                n.count += ch.count;
                n.red += ch.red;
                n.green += ch.green;
                n.blue += ch.blue;
                free_.push_back(c);
                ++children;
            }
            c = kLeafMark;
        }
        leaves_ -= children - 1;
        return true;
    }

    // The cell of a colour: the top kCellLevels bits of each channel.
    static int CellOf(int r, int g, int b) {
        constexpr int drop = 8 - kCellLevels;
        return (r >> drop) << (2 * kCellLevels) | (g >> drop) << kCellLevels | (b >> drop);
    }

    // Drops the cells under the node with `path` at `level`: its children, where they
    // led, are being freed.
    void forgetCells(std::uint32_t path, int level) {
        int r = 0, g = 0, b = 0;
        for (int l = 0; l < level; ++l) {
            const int i = int(path >> (3 * (level - 1 - l))) & 7;
            r = r << 1 | (i >> 2);
            g = g << 1 | ((i >> 1) & 1);
            b = b << 1 | (i & 1);
        }
        const int rest = kCellLevels - level, span = 1 << rest;
        for (int x = 0; x < span; ++x)
            for (int y = 0; y < span; ++y)
                for (int z = 0; z < span; ++z)
                    cellLeaf_[std::size_t(((r << rest | x) << (2 * kCellLevels)) | ((g << rest | y) << kCellLevels) |
                                          (b << rest | z))] = 0;
    }

    void walk(int node, std::vector<PaletteEntry>& out) const {
        if (isLeaf(node)) {
            const OctreeSums& n = sums_[std::size_t(node)];
            PaletteEntry e;
            if (n.count > 0) {
                e.r = std::uint8_t(n.red / n.count);
                e.g = std::uint8_t(n.green / n.count);
                e.b = std::uint8_t(n.blue / n.count);
            }
            out.push_back(e);
            return;
        }
        for (int c : links_[std::size_t(node)].child)
            if (c != kNoNode) walk(c, out);
    }

    int maxColors_;
    int colorBits_;
    int leaves_ = 0;
    int root_ = kNoNode;
    static constexpr int kShortcutLevel = 3;
    // Leaves at most this deep hold every colour of a cell of the top 5 bits per channel.
    static constexpr int kCellLevels = 5;
    // The leaf (+ 1) every colour of a cell lands in, 0 when not known. A leaf stays a leaf
    // until a fold frees it; the fold clears the cells under the folded node.
    std::array<std::uint16_t, 1 << (3 * kCellLevels)> cellLeaf_;
    // The node at level 3 for each path through the top three levels (9 bits), kNoNode
    // until walked; cleared whenever a node above level 3 is folded.
    std::array<int, 512> shortcut_;
    std::uint32_t lastRgb_ = 0;  // colour of the previous pixel
    int lastLeaf_ = kNoNode;     // its leaf, kNoNode after a reduction
    std::vector<OctreeLinks> links_;
    std::vector<OctreeSums> sums_;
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

GifPalette BuildOctreePalette(const Raster& source, int colours, int colourBits, bool withSystemColours) {
    const Raster* src = &source;
    Raster converted;
    if (source.pixelFormat() != PixelFormat::Bgr24) {
        converted = As24Bit(source);
        src = &converted;
    }
    colours = std::clamp(colours, 1, 256);
    const int octreeColours = withSystemColours ? std::max(1, colours - 20) : colours;
    ColorQuantizer q(octreeColours, colourBits);
    for (int y = 0; y < src->height(); ++y) {
        const std::uint8_t* p = src->scanLine(y);
        for (int x = 0; x < src->width(); ++x, p += 3) q.addColor(p[2], p[1], p[0]);
    }
    GifPalette tree;
    tree.reserve(std::size_t(octreeColours) + 8);
    q.colors(tree);
    if (int(tree.size()) > octreeColours) tree.resize(std::size_t(octreeColours));

    GifPalette pal;
    if (withSystemColours) {
        const GifPalette& sys = DefaultSystemPalette();
        pal.assign(std::size_t(colours), PaletteEntry{});
        const int half = 10;
        // Fewer than 20 colours: only the first system colours fit.
        for (int i = 0; i < half && i < colours; ++i) pal[std::size_t(i)] = sys[std::size_t(i)];
        for (int i = 0; i < half && colours - half + i >= half; ++i)
            pal[std::size_t(colours - half + i)] = sys[std::size_t(half + i)];
        for (int i = 0; i < int(tree.size()) && half + i < colours - half; ++i)
            pal[std::size_t(half + i)] = tree[std::size_t(i)];
    } else {
        pal.assign(std::size_t(colours), PaletteEntry{});
        std::copy(tree.begin(), tree.end(), pal.begin());
    }
    return pal;
}

} // namespace kv
