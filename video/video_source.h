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

// The seeking bar's state and behaviour; the TSeekTrackBar widget shows it and calls
// Tick every 25 ms while the graph runs (GraphRunning .. GraphPaused / GraphStopped).
class TSeekBarModel {
public:
    explicit TSeekBarModel(TFilterGraph& graph) : graph_(graph) {}

    int Minimum() const { return min_; }
    int Maximum() const { return max_; }
    int Position() const { return position_; }
    void SetRange(int minimum, int maximum);
    // Clamped into [minimum, maximum]; moving the thumb by code never seeks.
    void SetPosition(int v);
    // While the user holds the thumb with the left button, ticks do nothing.
    bool Dragging() const { return dragging_; }
    void SetDragging(bool dragging) { dragging_ = dragging; }

    // Seek to a value: the thumb released with the left button (v = its position), or Go to frame.
    void SeekTo(int v);

    // One timer tick: reads duration and position (milliseconds when in media time) and
    // moves the thumb. Nothing while dragging or without a seeking interface.
    struct TTick {
        std::int64_t CurrentMs; // or frames, when the graph is not in media time
        std::int64_t DurationMs;
        int Thumb;
    };
    std::optional<TTick> Tick();

private:
    TFilterGraph& graph_;
    int min_ = 0;
    int max_ = 10;
    int position_ = 0;
    bool dragging_ = false;
};

struct TOpenedVideo {
    std::int64_t FrameCount = 0;    // its low 32 bits are the bar's maximum
    std::int64_t MediaDuration = 0; // 100-ns units
    bool Running = false;           // the graph ran right after the run request
    int Width = 0, Height = 0;      // read only when running
};

// Threads: every method runs on the user-interface thread. Graph commands wait for the
// streaming thread, which takes the grab bitmap's canvas lock for each frame: never call
// them while holding that lock (paint from a copy, or lock only around the read).
class TVideoSource {
public:
    explicit TVideoSource(const TBackendOptions& options = {});
    ~TVideoSource();

    TFilterGraph& Graph() { return graph_; }
    TSampleGrabber& Grabber() { return grabber_; }
    TSeekBarModel& SeekBar() { return seekBar_; }
    // The grab bitmap (CImage's picture); lock its canvas to read it.
    TBitmap& GrabBitmap() { return grab_; }
    // Called on the streaming thread, under the grab bitmap's lock, after each new frame;
    // must not wait for the user-interface thread (post a repaint instead). Set before
    // the first open. The grabber's FrameReceived signal is the Qt-side alternative.
    void SetRepaint(std::function<void()> repaint) { repaint_ = std::move(repaint); }

    // Open, steps 3 and 4: activate the graph when needed, clear it and render `path`.
    // Throws EBackendError; the grab bitmap and the bar keep what they had.
    void Render(const std::filesystem::path& path);
    // Open, steps 7 to 10 (after the page has set the volume slider): run, read the frame
    // count and media duration (media time stays the format), set the bar's range, and
    // read the video size when the graph runs.
    TOpenedVideo StartPlayback();
    std::int64_t FrameCount() const { return frameCount_; }

    // Go to frame with the field's text: the warning text to show, or empty after seeking.
    std::string GotoFrame(const std::string& fieldText);
    // Step: one frame forward; returns panel 1's text ("Frame: N/MAX").
    std::string StepFrame();
    // Volume from the slider's position; returns the volume label's text.
    std::string SoundLevelChange(int position);
    // Capture, steps 1 and 2: the current frame as a new picture (empty before any frame).
    TBitmap CaptureFrame();

private:
    TFilterGraph graph_;
    TSampleGrabber grabber_;
    TSeekBarModel seekBar_;
    TBitmap grab_;
    std::function<void()> repaint_;
    std::int64_t frameCount_ = 0;
    std::int64_t mediaDuration_ = 0;
};

} // namespace kv
