// The optimised GIF's global colour table: later frames that only use colours of the first
// frame's table index into it instead of carrying a table of their own. On a screen
// recording most frames (a pointer moving over the desktop) are a few dozen bytes, of
// which their own table is a fifth.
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

// Moves the first frame's table to the global table, ordered so that the colours later
// frames share come first, and switches every later frame whose colours are all in it (and
// that has an entry left for its transparent pixels) to the global table when that makes
// it smaller, its table and image data together. Returns the global table, or nothing
// (and changes nothing) when no later frame gains: a file never grows by it. The choice
// for each frame depends only on the frames, so it runs on `pool` when there is one and
// the bytes stay the same for any number of threads.
std::vector<Rgb> ShareFirstFrameTable(std::vector<StoredFrame>& frames, WorkerPool* pool);

// Bits of the table a local colour table of `colours` entries is written with (1 .. 8).
int TableBits(int colours);

} // namespace kv
