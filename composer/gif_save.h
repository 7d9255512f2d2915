// Save GIF's engine: composes every entry of the list in forward or backward order,
// reduces and compresses the frames on a worker pool and writes them in order, giving
// the bytes of the looping GIF document Save GIF builds, whatever the thread count.
#pragma once
#include "composer/composition.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace kv {

class Stream;
class Workspace;

constexpr int kMinGifDelay = 40;   // ms
constexpr int kMaxGifDelay = 5000; // ms
constexpr int kDefaultDelay = 500; // ms, also what a delay text that is no integer counts as

// The delay field's text as milliseconds: a decimal integer, else 500. No range check.
int ParseDelayText(const QString& text);
bool GifDelayValid(int delayMs);
// Hundredths of a second written into every graphic control extension (truncated).
std::uint16_t DelayHundredths(int delayMs);

struct GifSaveOptions {
    std::uint16_t delayHundredths = 50;
    bool backward = false; // "backward": positions count - 1 down to 0
    int threads = 0;       // reduction and compression workers; 0 one per core, 1 none (all inline)
    bool optimize = false; // "Optimize": store only what changes, colours fitted per frame (gif_optimize.h)
    // The optimised save's trade of size for fidelity, 1 (smallest) .. 100 (closest to the
    // frames); 0 keeps the optimised save's own settings. Only with optimize.
    int quality = 0;
    // Lossy LZW's largest colour error (gif/lossy_lzw.h); -1 takes what quality gives.
    int lossy = -1;
    // Hundredths for each frame in the order the frames are composed (a recording's measured
    // delays); frames beyond the list, and every frame when it is empty, take delayHundredths.
    std::vector<std::uint16_t> frameDelays;
    std::uint16_t delayOf(std::size_t frame) const {
        return frame < frameDelays.size() ? frameDelays[frame] : delayHundredths;
    }
};

// Runs on the calling thread once per visited position, in visiting order.
struct GifSaveHooks {
    std::function<void()> beforeEntry;         // lets pending window messages run
    std::function<void(int progress)> progress; // i forward, count - i - 1 backward
    std::function<void()> whileWaiting;         // runs now and then while the workers finish
};

// One 24-bit canvas as a GIF frame: colour reduction (octree with the system colours,
// Floyd-Steinberg) to an 8-bit picture with its 256-entry colour table.
Raster ReduceCanvas(const Raster& canvas);

// Builds the whole GIF file in memory. Entries whose frame file is missing are left out;
// the loop extension goes on the first frame written. Raises "Unsupported GIF version"
// when no frame was composed (nothing would be a valid document).
std::vector<std::uint8_t> BuildAnimatedGif(const Workspace& workspace, const std::vector<FrameEntry>& entries,
                                           const CanvasParams& params, const GifSaveOptions& options,
                                           const GifSaveHooks& hooks = {});

// The same with the pictures taken from `frames` (an animation's frame store).
std::vector<std::uint8_t> BuildAnimatedGif(const FrameSource& frames, const std::vector<FrameEntry>& entries,
                                           const CanvasParams& params, const GifSaveOptions& options,
                                           const GifSaveHooks& hooks = {});

// The same from canvases already composed (in the order they are written).
std::vector<std::uint8_t> EncodeAnimatedGif(const std::vector<Raster>& canvases, const GifSaveOptions& options);

// Hands the pictures of a save to `put` one by one, in writing order; `put` returns false
// when the save takes no more (it failed). Runs on a thread of its own.
using PictureProducer = std::function<void(const std::function<bool(Raster&& picture)>& put)>;

// Save GIF of pictures that arrive one at a time (a range of a video decoded forward),
// each composed as an entry at offset (0, 0), visited forward (options.backward is not
// used). The producer fills a small bounded queue from its own thread while this thread
// composes and the workers reduce and compress, so only a few pictures are held at once.
// The plain save writes each image to `out` as soon as it is done and keeps none (the
// header, which depends on them all, is written last in the room kept for it at the
// start of `out`); the optimised one writes at the end. The bytes are those
// BuildAnimatedGif gives for frame files holding the same pictures. hooks.beforeEntry is
// not used; "Unsupported GIF version" when no picture came.
void SaveAnimatedGifFrom(const PictureProducer& producer, const CanvasParams& params, const GifSaveOptions& options,
                         Stream& out, const GifSaveHooks& hooks = {});

} // namespace kv
