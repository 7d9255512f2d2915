// The optimised GIF's global colour table: frames whose colours are all in it index into it
// instead of carrying a table of their own. On a screen recording most frames (a pointer
// moving over the desktop) are a few dozen bytes, of which their own table is a fifth.
#pragma once
#include "palette/imagequant_reduction.h"

#include <vector>

namespace kv {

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

// Picks a global table and moves to it every frame whose colours are all in it (with an
// entry left over for its transparent pixels) when that makes the frame smaller, its table
// and image data together. Two tables are tried: the first frame's colours and, when they
// fit, all colours of the animation, each ordered so that the colours most frames use come
// first; the one that saves most bytes, its own included, wins. Returns the global table,
// or nothing (and changes nothing) when neither saves: a file never grows by it. The
// choice depends only on the frames; it runs on `pool` when there is one, and the bytes
// stay the same for any number of threads.
std::vector<Rgb> ShareGlobalTable(std::vector<StoredFrame>& frames, WorkerPool* pool);

// Bits of the table a local colour table of `colours` entries is written with (1 .. 8).
int TableBits(int colours);

} // namespace kv
