// Row order of an interlaced GIF image: four passes (every 8th row from 0, every 8th
// from 4, every 4th from 2, every 2nd from 1); passes that start below the image are skipped.
#pragma once

namespace kv {

class InterlaceRows {
public:
    InterlaceRows(int height, bool interlaced) : height_(height), interlaced_(interlaced) {}
    int row() const { return row_; }
    // Moves to the next row; returns false once every row has been visited.
    bool next() {
        if (!interlaced_) return ++row_ < height_;
        row_ += kStep[pass_];
        while (row_ >= height_) {
            if (++pass_ >= 4) return false;
            row_ = kStart[pass_];
        }
        return true;
    }
    bool done() const { return row_ >= height_; }

private:
    static constexpr int kStart[4] = {0, 4, 2, 1};
    static constexpr int kStep[4] = {8, 8, 4, 2};
    int height_;
    bool interlaced_;
    int row_ = 0;
    int pass_ = 0;
};

} // namespace kv
