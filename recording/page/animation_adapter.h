// The one place where a recording enters the animation list, so the list's owner can
// change without the record page changing.
#pragma once
#include <vector>

namespace kv {

class GifManagerPage;

// Appends animation frame files `numbers` (written already, each `width` x `height`) at
// the end of the GIF page's list, in order, each with the delay measured while recording.
// The list holds one delay for every frame: when it was empty it takes the recording's
// average (within the delays Save GIF accepts), so the animation lasts about as long as
// the recording did.
void AppendRecordingToAnimation(GifManagerPage& page, const std::vector<int>& numbers,
                                const std::vector<int>& delaysMs, int width, int height);

} // namespace kv
