// The video page's command sequences over Playback, FrameGrabber and the seeking bar.
#include "video/video_source.h"

#include "video/seek_math.h"

#include <algorithm>

namespace kv {

// A maximum below the minimum is raised to it, so the range is never inverted; the current
// position is then clamped again.
void SeekBarModel::setRange(int minimum, int maximum) {
    min_ = minimum;
    max_ = std::max(minimum, maximum);
    setPosition(position_);
}

void SeekBarModel::setPosition(int v) { position_ = std::clamp(v, min_, max_); }

// Does nothing when the range holds a single value or the player has no seeking interface.
void SeekBarModel::seekTo(int v) {
    if (max_ == min_ || !player_.hasSeeking()) return;
    v = std::clamp(v, min_, max_);
    // Frame v itself: positions in frames, so no rounding of times can miss it.
    player_.setTimeFormat(TimeFormat::Frame);
    const std::int64_t stop = player_.stopPosition();
    // v minus the minimum is the frame index. The stop position is read in the same frame format
    // and passed back unchanged.
    player_.setPositions(v - min_, stop);
    player_.setTimeFormat(TimeFormat::MediaTime);
    position_ = v;
}

std::optional<SeekBarModel::Tick> SeekBarModel::tick() {
    if (dragging_ || !player_.hasSeeking()) return std::nullopt;
    std::int64_t d = player_.duration();
    std::int64_t c = player_.currentPosition();
    // Media time is in 100-ns units, so dividing by 10000 gives milliseconds; 50,000,000 becomes
    // 5000 ms.
    if (player_.isUsingMediaTime()) {
        d /= 10000;
        c /= 10000;
    }
    // The thumb follows the frame index, not the time, so it matches the frames that seekTo sets.
    player_.setTimeFormat(TimeFormat::Frame);
    const std::int64_t frame = player_.currentPosition();
    player_.setTimeFormat(TimeFormat::MediaTime);
    setPosition(int(std::clamp<std::int64_t>(min_ + frame, min_, max_)));
    return Tick{c, d, position_};
}

// grabber_ and seekBar_ are built from player_, which is declared before them.
VideoSource::VideoSource(const PlayerOptions& options) : player_(options), grabber_(player_), seekBar_(player_) {
    // Each decoded frame goes to OnFrameDecoded with the grab bitmap and the repaint hook.
    grabber_.setCallback([this](double t, const std::uint8_t* b, std::size_t n) {
        OnFrameDecoded(grabber_, grab_, t, b, n, repaint_);
    });
}

VideoSource::~VideoSource() {
    // The streaming thread must end while the grabber and the grab bitmap still exist.
    player_.close();
}

void VideoSource::openFile(const std::filesystem::path& path) {
    // The player is activated before closing, so the old file is closed on a player that exists.
    player_.activate();
    player_.close();
    player_.open(path);
}

OpenedVideo VideoSource::startPlayback() {
    OpenedVideo v;
    player_.play();
    player_.setTimeFormat(TimeFormat::Frame);
    v.frameCount = player_.duration();
    player_.setTimeFormat(TimeFormat::MediaTime);
    v.mediaDuration = player_.duration();
    frameCount_ = v.frameCount;
    mediaDuration_ = v.mediaDuration;
    // Takes the low 32 bits of the frame count as a signed value, minus one, with a floor of 0:
    // 250 frames give 0..249, and 0 frames give 0..0.
    seekBar_.setRange(0, std::max(0, std::int32_t(std::uint32_t(std::uint64_t(v.frameCount) & 0xFFFFFFFFu)) - 1));
    v.running = player_.state() == PlayerState::Playing;
    if (v.running) player_.videoSize(v.width, v.height);
    return v;
}

std::string VideoSource::gotoFrame(const std::string& fieldText) {
    // The entered frame is checked against the bar's maximum, and only a valid frame moves the
    // player.
    const GotoFrame g = CheckGotoFrame(fieldText, seekBar_.maximum());
    if (!g.frame) return g.warning;
    if (player_.active()) seekBar_.seekTo(*g.frame);
    return {};
}

// Without an active player the shown frame is reported as 0.
std::int64_t VideoSource::shownFrame() {
    if (!player_.active()) return 0;
    player_.setTimeFormat(TimeFormat::Frame);
    const std::int64_t n = player_.currentPosition();
    player_.setTimeFormat(TimeFormat::MediaTime);
    return n;
}

std::string VideoSource::stepFrame() {
    if (player_.active()) {
        player_.step();
        seekBar_.setPosition(int(shownFrame()));
    }
    return FramePanelText(seekBar_.position(), seekBar_.maximum());
}

std::string VideoSource::stepBack() {
    if (player_.active()) {
        // Pauses first so that the frame read next stays put; frame 0 cannot go back, and the bar
        // is then set from the frame actually shown.
        player_.pause();
        const std::int64_t n = shownFrame();
        if (n > 0) seekBar_.seekTo(int(n - 1));
        seekBar_.setPosition(int(shownFrame()));
    }
    return FramePanelText(seekBar_.position(), seekBar_.maximum());
}

std::string VideoSource::soundLevelChange(int position) {
    // A slider position of 5000 sets volume 0.5.
    player_.setVolume(position / 10000.0);
    return VolumeLabelText(position);
}

Raster VideoSource::captureFrame() {
    Raster preview;
    CaptureGrab(grabber_, grab_, preview);
    return preview;
}

} // namespace kv
