// The optimised GIF's global colour table: frames whose colours are all in it index into it
// instead of carrying a table of their own. On a screen recording most frames (a pointer
// moving over the desktop) are a few dozen bytes, of which their own table is a fifth.
#pragma once
#include "palette/imagequant_reduction.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kv {

class GifDocument;
class WorkerPool;

// One frame as the optimised save stores it.
struct StoredFrame {
    int left = 0, top = 0;
    // Indices and table. With globalTable set the indices refer to the document's global
    // table, picture.palette is unused, and codeSize is the LZW minimum code size.
    IndexedPicture picture;
    bool globalTable = false;
    int codeSize = 0;
};

// Appends a stored frame to `doc` as the optimised save writes it (composer/gif_optimize.cpp):
// at its place, with `delay`, disposal "do not dispose", transparent where it keeps what is
// shown; the first image also gets the endless-loop extension; a frame on the global table
// has no table of its own.
void AddStoredFrame(GifDocument& doc, const StoredFrame& frame, std::uint16_t delay);

// Picks a global table and moves to it every frame whose colours are all in it (with an
// entry left over for its transparent pixels) when that makes the frame smaller, its table
// and image data together. Two tables are tried: the first frame's colours and, when they
// fit, all colours of the animation, each ordered so that the colours most frames use come
// first; the one that saves most bytes, its own included, wins. Returns the global table,
// or nothing (and changes nothing) when neither saves: a file never grows by it. The
// choice depends only on the frames; it runs on `pool` when there is one, and the bytes
// stay the same for any number of threads.
std::vector<Rgb> ShareGlobalTable(std::vector<StoredFrame>& frames, WorkerPool* pool);

// ShareGlobalTable's choice made while the frames arrive one at a time, holding only the
// frames that may still move to the global table: those whose colours are all among the
// first frame's, and every frame while all colours so far fit in one table. On natural
// video that is the first frame or two, whatever the length of the clip; the others are
// left as they came and need not be kept.
class GlobalTableChooser {
public:
    // Offers the next frame in writing order (copied when it is held).
    void add(const StoredFrame& frame);
    // The global table, or nothing when none saves; `moved` gets the frames that go on it,
    // by their position in the order add() took them, ascending. The same choice
    // ShareGlobalTable makes over all the frames.
    std::vector<Rgb> choose(WorkerPool* pool, std::vector<std::pair<std::size_t, StoredFrame>>& moved);
    // The frames held now.
    std::size_t held() const { return held_.size(); }

private:
    // Colours in the order they were first seen, each with the count of frames using it.
    struct Colours {
        std::vector<Rgb> list;
        std::unordered_map<Rgb, int> position; // first position of each colour in list
        std::vector<int> uses;
    };
    struct Held {
        std::size_t index;
        StoredFrame frame;
        bool insideFirst; // all its colours are the first frame's
    };
    std::size_t count_ = 0;
    bool anyGlobal_ = false;
    Colours first_;
    Colours all_;
    bool allFit_ = true; // all_ holds every colour so far, and at most 256
    std::vector<Held> held_;
};

// Bits of the table a local colour table of `colours` entries is written with (1 .. 8).
int TableBits(int colours);

} // namespace kv
