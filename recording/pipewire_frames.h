// The frames of one PipeWire video stream (a screen cast's node), read on PipeWire's own
// thread loop; the newest one, cropped to a region, is kept for the recorder to take.
#pragma once
#include "recording/screen_source.h"

#include <cstdint>
#include <memory>

namespace kv {

class PipeWireFrames {
public:
    // Connects to the PipeWire remote on `fd` (taken over; -1: the user's PipeWire daemon)
    // and to video node `node`, asking for about `fps` frames a second. Raises
    // RecordingError when the stream cannot be opened.
    PipeWireFrames(int fd, std::uint32_t node, int fps, ScreenRegion region);
    ~PipeWireFrames();
    PipeWireFrames(const PipeWireFrames&) = delete;
    PipeWireFrames& operator=(const PipeWireFrames&) = delete;

    // The newest frame cropped to the region (all of it when the region is empty); false
    // before the first. Raises for a stream that failed or a region outside its picture.
    bool latest(Raster& into);
    // The stream's picture size (0 x 0 before its format is known).
    ScreenRegion streamSize() const;
    long framesSeen() const;
    bool sawNonBlack() const; // any frame with a pixel that is not black

    struct State;

private:
    std::unique_ptr<State> state_;
};

} // namespace kv
