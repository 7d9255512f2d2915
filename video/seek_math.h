// The arithmetic of the video page: seeking-bar positions and seek targets, the volume in
// hundredths of a decibel, the frame-number check of Go to frame and the page's texts.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace kv {

// a * b / c in 128-bit arithmetic, rounded to the nearest integer (halves away from
// zero); -1 when c is 0.
std::int64_t MulDiv(std::int64_t a, std::int64_t b, std::int64_t c);

// The thumb position for current position c of duration d on a bar [minimum, maximum]:
// minimum + MulDiv(c, maximum - minimum, d), clamped into the bar.
int ThumbPositionFor(std::int64_t c, std::int64_t d, int minimum, int maximum);

// The seek target for bar value v: (v - minimum) * d div (maximum - minimum), truncating,
// after clamping v into the bar. Nothing when maximum = minimum.
std::optional<std::int64_t> SeekTargetFor(int v, int minimum, int maximum, std::int64_t d);

// "Volume (" + round(position * 100 / maximum) + "%)", halves to even.
std::string VolumeLabelText(int position, int maximum = 10000);

// Go to frame: the field's text as a decimal integer (1 when it is not one), checked
// against the bar's maximum (the index of the last frame; frames count from 0). Either the frame number to seek to or the warning text.
struct GotoFrame {
    std::optional<int> frame;
    std::string warning;
};
GotoFrame CheckGotoFrame(const std::string& fieldText, int maximum);

// Status texts.
std::string FramePanelText(int position, int maximum);       // "Frame: 1000/2500"
std::string SizePanelText(int width, int height);            // "Size: 640x480 pixels"
// "Position: %s Duration: %s" with milliseconds as times of day in the long time format.
std::string PositionPanelText(std::int64_t positionMs, std::int64_t durationMs);

// Page layout after opening a video of the given size (the window only grows here; the
// video area takes the video's size).
struct VideoLayout {
    int windowWidth, windowHeight;
    int AreaWidth, AreaHeight;
};
VideoLayout LayoutForVideo(int windowWidth, int windowHeight, int videoWidth, int videoHeight);

} // namespace kv
