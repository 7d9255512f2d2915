// The video page's command sequences over TFilterGraph, TSampleGrabber and the seeking bar.
#include "video/video_source.h"

#include "video/seek_math.h"

#include <algorithm>

namespace kv {

void TSeekBarModel::SetRange(int minimum, int maximum) {
    min_ = minimum;
    max_ = std::max(minimum, maximum);
    SetPosition(position_);
}

void TSeekBarModel::SetPosition(int v) { position_ = std::clamp(v, min_, max_); }

void TSeekBarModel::SeekTo(int v) {
    if (max_ == min_ || !graph_.HasSeeking()) return;
    v = std::clamp(v, min_, max_);
    const std::int64_t stop = graph_.StopPosition();
    const std::int64_t d = graph_.Duration();
    if (auto target = SeekTargetFor(v, min_, max_, d)) graph_.SetPositions(*target, stop);
    position_ = v;
}

std::optional<TSeekBarModel::TTick> TSeekBarModel::Tick() {
    if (dragging_ || !graph_.HasSeeking()) return std::nullopt;
    std::int64_t d = graph_.Duration();
    std::int64_t c = graph_.CurrentPosition();
    if (graph_.IsUsingMediaTime()) {
        d /= 10000;
        c /= 10000;
    }
    position_ = ThumbPositionFor(c, d, min_, max_);
    return TTick{c, d, position_};
}

TVideoSource::TVideoSource(const TBackendOptions& options) : graph_(options), grabber_(graph_), seekBar_(graph_) {
    grabber_.SetCallback([this](double t, const std::uint8_t* b, std::size_t n) {
        SampleGrabber1Buffer(grabber_, grab_, t, b, n, repaint_);
    });
}

TVideoSource::~TVideoSource() {
    // The streaming thread must end while the grabber and the grab bitmap still exist.
    graph_.ClearGraph();
}

void TVideoSource::Render(const std::filesystem::path& path) {
    graph_.Activate();
    graph_.ClearGraph();
    graph_.RenderFile(path);
}

TOpenedVideo TVideoSource::StartPlayback() {
    TOpenedVideo v;
    graph_.Play();
    graph_.SetTimeFormat(TTimeFormat::Frame);
    v.FrameCount = graph_.Duration();
    graph_.SetTimeFormat(TTimeFormat::MediaTime);
    v.MediaDuration = graph_.Duration();
    frameCount_ = v.FrameCount;
    mediaDuration_ = v.MediaDuration;
    seekBar_.SetRange(0, std::int32_t(std::uint32_t(std::uint64_t(v.FrameCount) & 0xFFFFFFFFu)));
    v.Running = graph_.State() == TGraphState::Running;
    if (v.Running) graph_.VideoSize(v.Width, v.Height);
    return v;
}

std::string TVideoSource::GotoFrame(const std::string& fieldText) {
    const TGotoFrame g = CheckGotoFrame(fieldText, seekBar_.Maximum());
    if (!g.Frame) return g.Warning;
    if (graph_.Active()) seekBar_.SeekTo(*g.Frame);
    return {};
}

std::string TVideoSource::StepFrame() {
    if (graph_.Active()) {
        graph_.Step();
        seekBar_.SetPosition(seekBar_.Position() + 1);
    }
    return FramePanelText(seekBar_.Position(), seekBar_.Maximum());
}

std::string TVideoSource::SoundLevelChange(int position) {
    graph_.SetVolume(position);
    return VolumeLabelText(position);
}

TBitmap TVideoSource::CaptureFrame() {
    TBitmap preview;
    CaptureGrab(grabber_, grab_, preview);
    return preview;
}

} // namespace kv
