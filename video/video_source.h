// The video page without its widgets: the player, the grabber, the grab bitmap and the
// seeking bar's state, with the page's commands as sequences of player requests. The page
// (and kelvora-cli frames) drive these; widgets only show what they return.
#pragma once
#include "video/playback.h"
#include "video/sample_grabber.h"

#include "core/raster.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kv {

// The seeking bar's state and behaviour; the SeekBar widget shows it and calls
// Tick every 25 ms while the video plays (from playing() to paused() or stopped()).
class SeekBarModel {
public:
    explicit SeekBarModel(Playback& player) : player_(player) {}

    int minimum() const { return min_; }
    int maximum() const { return max_; }
    int position() const { return position_; }
    void setRange(int minimum, int maximum);
    // Clamped into [minimum, maximum]; moving the thumb by code never seeks.
    void setPosition(int v);
    // While the user holds the thumb with the left button, ticks do nothing.
    bool dragging() const { return dragging_; }
    void setDragging(bool dragging) { dragging_ = dragging; }

    // Seek to a value: the thumb released with the left button (v = its position), or Go
    // to frame. The bar counts frames from 0 to the last one, so v is the frame's index.
    void seekTo(int v);

    // One timer tick: reads duration and position (milliseconds when in media time) and
    // moves the thumb to the index of the frame shown. Nothing while dragging or without a
    // seeking interface. Also run after each command that moves the picture while paused.
    struct Tick {
        std::int64_t currentMs; // or frames, when the player is not in media time
        std::int64_t durationMs;
        int thumb;
    };
    std::optional<Tick> tick();

private:
    Playback& player_;
    int min_ = 0;
    int max_ = 10;
    int position_ = 0;
    bool dragging_ = false;
};

struct OpenedVideo {
    std::int64_t frameCount = 0;    // the bar runs from 0 to its low 32 bits minus 1
    std::int64_t mediaDuration = 0; // 100-ns units
    bool running = false;           // the video played right after the play request
    int width = 0, height = 0;      // read only when running
};

// Threads: every method runs on the user-interface thread. Player commands wait for the
// streaming thread, which takes the grab bitmap's canvas lock for each frame: never call
// them while holding that lock (paint from a copy, or lock only around the read).
class VideoSource {
public:
    explicit VideoSource(const PlayerOptions& options = {});
    ~VideoSource();

    Playback& player() { return player_; }
    FrameGrabber& grabber() { return grabber_; }
    SeekBarModel& seekBar() { return seekBar_; }
    // The grab bitmap; lock its canvas to read it.
    Raster& grabBitmap() { return grab_; }
    // Called on the streaming thread, under the grab bitmap's lock, after each new frame;
    // must not wait for the user-interface thread (post a repaint instead). Set before
    // the first open. The grabber's FrameReceived signal is the Qt-side alternative.
    void setRepaint(std::function<void()> repaint) { repaint_ = std::move(repaint); }

    // Opening, first half: makes the player when needed, closes the old file, opens `path`.
    // Throws BackendError; the grab bitmap and the bar keep what they had.
    void openFile(const std::filesystem::path& path);
    // Opening, second half (after the page has set the volume slider): play, read the frame
    // count and media duration (media time stays the format), set the bar's range, and
    // read the video size when the player runs.
    OpenedVideo startPlayback();
    std::int64_t frameCount() const { return frameCount_; }

    // Go to frame with the field's text: the warning text to show, or empty after seeking.
    std::string gotoFrame(const std::string& fieldText);
    // Step: one frame forward; Step back: one frame back (exact, by seeking). Both return
    // panel 1's text ("Frame: N/LAST") for the frame now shown.
    std::string stepFrame();
    std::string stepBack();
    // The index of the frame shown now.
    std::int64_t shownFrame();
    // Volume from the slider's position; returns the volume label's text.
    std::string soundLevelChange(int position);
    // Capture: the current frame as a new picture (empty before any frame).
    Raster captureFrame();

private:
    Playback player_;
    FrameGrabber grabber_;
    SeekBarModel seekBar_;
    Raster grab_;
    std::function<void()> repaint_;
    std::int64_t frameCount_ = 0;
    std::int64_t mediaDuration_ = 0;
};

} // namespace kv
