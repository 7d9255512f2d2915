// The video page without its widgets: the graph, the grabber, the grab bitmap and the
// seeking bar's state, with the page's commands as sequences of graph requests. The page
// (and kelvora-cli frames) drive these; widgets only show what they return.
#pragma once
#include "video/filter_graph.h"
#include "video/sample_grabber.h"

#include "core/raster.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kv {

// The seeking bar's state and behaviour; the SeekBar widget shows it and calls
// Tick every 25 ms while the graph runs (GraphRunning .. GraphPaused / GraphStopped).
class SeekBarModel {
public:
    explicit SeekBarModel(Playback& graph) : graph_(graph) {}

    int minimum() const { return min_; }
    int maximum() const { return max_; }
    int position() const { return position_; }
    void setRange(int minimum, int maximum);
    // Clamped into [minimum, maximum]; moving the thumb by code never seeks.
    void setPosition(int v);
    // While the user holds the thumb with the left button, ticks do nothing.
    bool dragging() const { return dragging_; }
    void setDragging(bool dragging) { dragging_ = dragging; }

    // Seek to a value: the thumb released with the left button (v = its position), or Go to frame.
    void seekTo(int v);

    // One timer tick: reads duration and position (milliseconds when in media time) and
    // moves the thumb. Nothing while dragging or without a seeking interface.
    struct Tick {
        std::int64_t CurrentMs; // or frames, when the graph is not in media time
        std::int64_t DurationMs;
        int Thumb;
    };
    std::optional<Tick> tick();

private:
    Playback& graph_;
    int min_ = 0;
    int max_ = 10;
    int position_ = 0;
    bool dragging_ = false;
};

struct OpenedVideo {
    std::int64_t frameCount = 0;    // its low 32 bits are the bar's maximum
    std::int64_t mediaDuration = 0; // 100-ns units
    bool Running = false;           // the graph ran right after the run request
    int width = 0, height = 0;      // read only when running
};

// Threads: every method runs on the user-interface thread. Graph commands wait for the
// streaming thread, which takes the grab bitmap's canvas lock for each frame: never call
// them while holding that lock (paint from a copy, or lock only around the read).
class VideoSource {
public:
    explicit VideoSource(const BackendOptions& options = {});
    ~VideoSource();

    Playback& graph() { return graph_; }
    FrameGrabber& grabber() { return grabber_; }
    SeekBarModel& seekBar() { return seekBar_; }
    // The grab bitmap (CImage's picture); lock its canvas to read it.
    Raster& grabBitmap() { return grab_; }
    // Called on the streaming thread, under the grab bitmap's lock, after each new frame;
    // must not wait for the user-interface thread (post a repaint instead). Set before
    // the first open. The grabber's FrameReceived signal is the Qt-side alternative.
    void setRepaint(std::function<void()> repaint) { repaint_ = std::move(repaint); }

    // Open, steps 3 and 4: activate the graph when needed, clear it and render `path`.
    // Throws BackendError; the grab bitmap and the bar keep what they had.
    void render(const std::filesystem::path& path);
    // Open, steps 7 to 10 (after the page has set the volume slider): run, read the frame
    // count and media duration (media time stays the format), set the bar's range, and
    // read the video size when the graph runs.
    OpenedVideo startPlayback();
    std::int64_t frameCount() const { return frameCount_; }

    // Go to frame with the field's text: the warning text to show, or empty after seeking.
    std::string gotoFrame(const std::string& fieldText);
    // Step: one frame forward; returns panel 1's text ("Frame: N/MAX").
    std::string stepFrame();
    // Volume from the slider's position; returns the volume label's text.
    std::string soundLevelChange(int position);
    // Capture, steps 1 and 2: the current frame as a new picture (empty before any frame).
    Raster captureFrame();

private:
    Playback graph_;
    FrameGrabber grabber_;
    SeekBarModel seekBar_;
    Raster grab_;
    std::function<void()> repaint_;
    std::int64_t frameCount_ = 0;
    std::int64_t mediaDuration_ = 0;
};

} // namespace kv
