// The video page's command sequences over Playback, FrameGrabber and the seeking bar.
#include "video/video_source.h"

#include "video/seek_math.h"

#include <algorithm>

namespace kv {

void SeekBarModel::setRange(int minimum, int maximum) {
    min_ = minimum;
    max_ = std::max(minimum, maximum);
    setPosition(position_);
}

void SeekBarModel::setPosition(int v) { position_ = std::clamp(v, min_, max_); }

void SeekBarModel::seekTo(int v) {
    if (max_ == min_ || !graph_.hasSeeking()) return;
    v = std::clamp(v, min_, max_);
    const std::int64_t stop = graph_.stopPosition();
    const std::int64_t d = graph_.duration();
    if (auto target = SeekTargetFor(v, min_, max_, d)) graph_.setPositions(*target, stop);
    position_ = v;
}

std::optional<SeekBarModel::Tick> SeekBarModel::tick() {
    if (dragging_ || !graph_.hasSeeking()) return std::nullopt;
    std::int64_t d = graph_.duration();
    std::int64_t c = graph_.currentPosition();
    if (graph_.isUsingMediaTime()) {
        d /= 10000;
        c /= 10000;
    }
    position_ = ThumbPositionFor(c, d, min_, max_);
    return Tick{c, d, position_};
}

VideoSource::VideoSource(const BackendOptions& options) : graph_(options), grabber_(graph_), seekBar_(graph_) {
    grabber_.setCallback([this](double t, const std::uint8_t* b, std::size_t n) {
        OnFrameDecoded(grabber_, grab_, t, b, n, repaint_);
    });
}

VideoSource::~VideoSource() {
    // The streaming thread must end while the grabber and the grab bitmap still exist.
    graph_.clearGraph();
}

void VideoSource::render(const std::filesystem::path& path) {
    graph_.activate();
    graph_.clearGraph();
    graph_.renderFile(path);
}

OpenedVideo VideoSource::startPlayback() {
    OpenedVideo v;
    graph_.play();
    graph_.setTimeFormat(TimeFormat::Frame);
    v.frameCount = graph_.duration();
    graph_.setTimeFormat(TimeFormat::MediaTime);
    v.mediaDuration = graph_.duration();
    frameCount_ = v.frameCount;
    mediaDuration_ = v.mediaDuration;
    seekBar_.setRange(0, std::int32_t(std::uint32_t(std::uint64_t(v.frameCount) & 0xFFFFFFFFu)));
    v.Running = graph_.state() == GraphState::Running;
    if (v.Running) graph_.videoSize(v.width, v.height);
    return v;
}

std::string VideoSource::gotoFrame(const std::string& fieldText) {
    const GotoFrame g = CheckGotoFrame(fieldText, seekBar_.maximum());
    if (!g.frame) return g.warning;
    if (graph_.active()) seekBar_.seekTo(*g.frame);
    return {};
}

std::string VideoSource::stepFrame() {
    if (graph_.active()) {
        graph_.step();
        seekBar_.setPosition(seekBar_.position() + 1);
    }
    return FramePanelText(seekBar_.position(), seekBar_.maximum());
}

std::string VideoSource::soundLevelChange(int position) {
    graph_.setVolume(position);
    return VolumeLabelText(position);
}

Raster VideoSource::captureFrame() {
    Raster preview;
    CaptureGrab(grabber_, grab_, preview);
    return preview;
}

} // namespace kv
