// Lossy LZW: the encoder's dictionary followed as a tree (each code's children in a list).
// Where a string ends, the longest continuation within the error bounds is searched for
// among the codes already there (depth first, with a bound on the work per string), and
// the pixels along it are rewritten to that code's pixels.
#include "gif/lossy_lzw.h"

#include <algorithm>
#include <array>
#include <memory>

namespace kv {

namespace {

constexpr int kCodeLimit = 4095; // the encoder starts its dictionary again at this code
constexpr int kCodes = 4096;
constexpr int kSearchBudget = 96; // tree nodes one search may enter

inline int Dist2(int r, int g, int b, Rgb c) {
    const int dr = r - RedOf(c), dg = g - GreenOf(c), db = b - BlueOf(c);
    return dr * dr + dg * dg + db * db;
}

// The dictionary of the encoder since its last clear: for each code its first child and
// its next sibling (-1 for none) and the pixel that extends the parent into it.
struct Dictionary {
    std::array<std::int16_t, kCodes> firstChild;
    std::array<std::int16_t, kCodes> sibling;
    std::array<std::uint8_t, kCodes> pixel;
    int roots = 0, next = 0;

    explicit Dictionary(int clearCode) : roots(clearCode) { restart(); }
    void restart() {
        std::fill(firstChild.begin(), firstChild.end(), std::int16_t(-1));
        next = roots + 2;
    }
    // A string not in the dictionary ended: enter (prefix, pixel), or start again when full.
    void enter(int prefix, int p) {
        if (next >= kCodeLimit) {
            restart();
            return;
        }
        pixel[std::size_t(next)] = std::uint8_t(p);
        sibling[std::size_t(next)] = firstChild[std::size_t(prefix)];
        firstChild[std::size_t(prefix)] = std::int16_t(next);
        ++next;
    }
};

class LossyPass {
public:
    LossyPass(std::uint8_t* indices, int width, int height, const std::vector<Rgb>& palette, int transparentIndex,
              int codeSize, int maxError)
        : indices_(indices), width_(width), total_(std::size_t(width) * std::size_t(height)), palette_(palette),
          transparent_(transparentIndex), maxError_(maxError), limit2_(maxError * maxError),
          stride_(std::size_t(width + 2) * 3) {
        const int cs = std::clamp(codeSize, 2, 8);
        colours_ = std::min<int>(int(palette.size()), 1 << cs);
        dict_ = std::make_unique<Dictionary>(1 << cs);
        errRows_.assign(2 * stride_, 0);
        path_.reserve(256);
        bestPath_.reserve(256);
    }

    void run() {
        int prefix = -1;
        std::size_t planned = 0; // pixels of bestPath_ still to take
        std::size_t taken = 0;
        for (std::size_t pos = 0; pos < total_; ++pos) {
            if (pos % std::size_t(width_) == 0 && pos > 0) nextRow();
            const int x = int(pos % std::size_t(width_));
            const int own = indices_[pos];
            int chosen;
            if (taken < planned) {
                prefix = bestPath_[taken].code;
                chosen = bestPath_[taken].pixel;
                ++taken;
            } else {
                // The string ends here: this pixel keeps its entry and starts the next one.
                if (prefix >= 0) dict_->enter(prefix, own);
                prefix = own;
                chosen = own;
            }
            indices_[pos] = std::uint8_t(chosen);
            commitError(x, own, chosen);
            if (taken == planned) {
                plan(prefix, pos + 1);
                planned = bestPath_.size();
                taken = 0;
            }
        }
    }

private:
    struct Step {
        std::int16_t code;
        std::uint8_t pixel;
    };

    bool exactOnly(int own) const { return own >= colours_ || own == transparent_; }
    // The carried error at `pos` (sixteenths), from the rows of errors kept: the current
    // row and the next; nothing beyond.
    const int* carried(std::size_t pos) const {
        static const int kNone[3] = {0, 0, 0};
        const std::size_t row = pos / std::size_t(width_);
        const std::size_t x = pos % std::size_t(width_);
        if (row == row_) return cur() + (x + 1) * 3;
        if (row == row_ + 1) return below() + (x + 1) * 3;
        return kNone;
    }
    int* cur() { return errRows_.data() + (curIsFirst_ ? 0 : stride_); }
    int* below() { return errRows_.data() + (curIsFirst_ ? stride_ : 0); }
    const int* cur() const { return errRows_.data() + (curIsFirst_ ? 0 : stride_); }
    const int* below() const { return errRows_.data() + (curIsFirst_ ? stride_ : 0); }
    void nextRow() {
        std::fill(cur(), cur() + stride_, 0);
        curIsFirst_ = !curIsFirst_;
        ++row_;
    }

    // The colour a pixel should show: its entry's plus what was carried to it, plus `extra`.
    void wanted(int own, const int* carry, const int* extra, int rgb[3]) const {
        const Rgb base = palette_[std::size_t(own)];
        rgb[0] = std::clamp(RedOf(base) + (carry[0] + extra[0]) / 16, 0, 255);
        rgb[1] = std::clamp(GreenOf(base) + (carry[1] + extra[1]) / 16, 0, 255);
        rgb[2] = std::clamp(BlueOf(base) + (carry[2] + extra[2]) / 16, 0, 255);
    }
    // Whether entry v may stand for a pixel of entry `own` wanting colour rgb.
    bool allowed(int v, int own, const int rgb[3]) const {
        if (v == own) return true;
        if (exactOnly(own) || v == transparent_ || v >= colours_) return false;
        const Rgb base = palette_[std::size_t(own)];
        return Dist2(rgb[0], rgb[1], rgb[2], palette_[std::size_t(v)]) <= limit2_ &&
               Dist2(RedOf(base), GreenOf(base), BlueOf(base), palette_[std::size_t(v)]) <= limit2_;
    }

    // Takes `chosen` for the pixel at x of entry `own`: its miss of the wanted colour (at
    // most maxError a channel) goes to the right and below.
    void commitError(int x, int own, int chosen) {
        int* e = cur() + std::size_t(x + 1) * 3;
        if (exactOnly(own)) {
            e[0] = e[1] = e[2] = 0;
            return;
        }
        static const int kZero[3] = {0, 0, 0};
        int rgb[3];
        wanted(own, e, kZero, rgb);
        const Rgb shown = palette_[std::size_t(chosen)];
        const int err[3] = {std::clamp(rgb[0] - RedOf(shown), -maxError_, maxError_),
                            std::clamp(rgb[1] - GreenOf(shown), -maxError_, maxError_),
                            std::clamp(rgb[2] - BlueOf(shown), -maxError_, maxError_)};
        int* right = e + 3;
        int* down = below() + std::size_t(x + 1) * 3;
        for (int k = 0; k < 3; ++k) {
            right[k] += err[k] * 7;
            down[k - 3] += err[k] * 3;
            down[k] += err[k] * 5;
            down[k + 1 * 3] += err[k];
        }
    }

    // The longest continuation of `code` over the pixels from `pos` into bestPath_.
    void plan(int code, std::size_t pos) {
        bestPath_.clear();
        bestError_ = 0;
        path_.clear();
        budget_ = kSearchBudget;
        static const int kZero[3] = {0, 0, 0};
        search(code, pos, kZero, 0);
    }
    void search(int code, std::size_t pos, const int* carry, long error) {
        if (path_.size() > bestPath_.size() || (path_.size() == bestPath_.size() && error < bestError_)) {
            bestPath_ = path_;
            bestError_ = error;
        }
        if (pos >= total_ || budget_ <= 0) return;
        const int own = indices_[pos];
        int rgb[3];
        const bool rowStart = pos % std::size_t(width_) == 0;
        static const int kZero[3] = {0, 0, 0};
        wanted(own, carried(pos), rowStart ? kZero : carry, rgb);
        for (int c = dict_->firstChild[std::size_t(code)]; c >= 0 && budget_ > 0; c = dict_->sibling[std::size_t(c)]) {
            const int v = dict_->pixel[std::size_t(c)];
            if (!allowed(v, own, rgb)) continue;
            --budget_;
            const Rgb shown = palette_[std::size_t(v)];
            const int dr = rgb[0] - RedOf(shown), dg = rgb[1] - GreenOf(shown), db = rgb[2] - BlueOf(shown);
            const int next[3] = {std::clamp(dr, -maxError_, maxError_) * 7, std::clamp(dg, -maxError_, maxError_) * 7,
                                 std::clamp(db, -maxError_, maxError_) * 7};
            path_.push_back(Step{std::int16_t(c), std::uint8_t(v)});
            search(c, pos + 1, exactOnly(own) ? kZero : next, error + dr * dr + dg * dg + db * db);
            path_.pop_back();
        }
    }

    std::uint8_t* indices_;
    int width_;
    std::size_t total_;
    const std::vector<Rgb>& palette_;
    int transparent_, maxError_, limit2_, colours_ = 0;
    std::size_t stride_;
    std::unique_ptr<Dictionary> dict_;
    std::vector<int> errRows_; // carried error in sixteenths, two rows of 3 channels with a margin
    bool curIsFirst_ = true;
    std::size_t row_ = 0;
    std::vector<Step> path_, bestPath_;
    long bestError_ = 0;
    int budget_ = 0;
};

} // namespace

void ApplyLossyLzw(std::uint8_t* indices, int width, int height, const std::vector<Rgb>& palette,
                   int transparentIndex, int codeSize, int maxError) {
    if (maxError <= 0 || width <= 0 || height <= 0 || palette.empty() || !indices) return;
    LossyPass(indices, width, height, palette, transparentIndex, codeSize, maxError).run();
}

} // namespace kv
