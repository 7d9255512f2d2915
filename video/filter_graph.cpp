// TFilterGraph over the media backend.
#include "video/filter_graph.h"

#include "video/sample_grabber.h"
#include "video/seek_math.h"

#include <algorithm>

namespace kv {

TFilterGraph::TFilterGraph(const TBackendOptions& options, QObject* parent) : QObject(parent), options_(options) {}

TFilterGraph::~TFilterGraph() {
    // The streaming thread ends before the grabber it feeds can go.
    backend_.reset();
}

void TFilterGraph::Activate() {
    if (backend_) return;
    backend_ = CreateMediaBackend(options_);
    AttachGrabber(grabber_);
}

void TFilterGraph::AttachGrabber(TSampleGrabber* grabber) {
    grabber_ = grabber;
    if (!backend_) return;
    if (grabber_)
        backend_->SetFrameSink([g = grabber_](double t, const std::uint8_t* b, std::size_t n) { g->Receive(t, b, n); });
    else
        backend_->SetFrameSink({});
}

void TFilterGraph::ClearGraph() {
    if (!backend_) return;
    const bool wasRunning = backend_->State() != TGraphState::Stopped;
    backend_->Clear();
    if (wasRunning) emit GraphStopped();
}

void TFilterGraph::RenderFile(const std::filesystem::path& path) {
    Activate();
    backend_->RenderFile(path);
    SendStoredSettings();
}

void TFilterGraph::SendStoredSettings() {
    backend_->PutVolume(VolumeToHundredthsDb(volume_));
    backend_->PutBalance(balance_);
    backend_->SetRate(rate_);
}

void TFilterGraph::Play() {
    if (!backend_) return;
    backend_->Run();
    emit GraphRunning();
}

void TFilterGraph::Pause() {
    if (!backend_) return;
    backend_->Pause();
    emit GraphPaused();
}

void TFilterGraph::Stop() {
    if (!backend_) return;
    backend_->Stop();
    emit GraphStopped();
}

TGraphState TFilterGraph::State() const { return backend_ ? backend_->State() : TGraphState::NoGraph; }

void TFilterGraph::SetTimeFormat(TTimeFormat format) {
    if (backend_) backend_->SetTimeFormat(format);
}

bool TFilterGraph::IsUsingMediaTime() const { return !backend_ || backend_->TimeFormat() == TTimeFormat::MediaTime; }

std::int64_t TFilterGraph::Duration() const { return backend_ ? backend_->Duration() : 0; }
std::int64_t TFilterGraph::CurrentPosition() const { return backend_ ? backend_->CurrentPosition() : 0; }
std::int64_t TFilterGraph::StopPosition() const { return backend_ ? backend_->StopPosition() : 0; }

void TFilterGraph::SetPositions(std::int64_t current, std::int64_t stop) {
    if (backend_) backend_->SetPositions(current, stop);
}

void TFilterGraph::Step() {
    if (!backend_) throw EKelvora("Interface not supported");
    backend_->Step();
}

bool TFilterGraph::VideoSize(int& width, int& height) const {
    if (!HasFile()) return false;
    const TVideoFormat f = backend_->VideoFormat();
    width = f.Width;
    height = f.Height;
    return true;
}

TVideoFormat TFilterGraph::VideoFormat() const { return backend_ ? backend_->VideoFormat() : TVideoFormat{}; }

void TFilterGraph::SetVolume(int volume) {
    volume_ = std::clamp(volume, 0, 10000);
    if (HasFile()) backend_->PutVolume(VolumeToHundredthsDb(volume_));
}

void TFilterGraph::SetBalance(int balance) {
    balance_ = std::clamp(balance, -10000, 10000);
    if (HasFile()) backend_->PutBalance(balance_);
}

void TFilterGraph::SetRate(double rate) {
    if (rate > 0) rate_ = rate;
}

void TFilterGraph::SetVideoVisible(bool visible) {
    if (backend_) backend_->PutVisible(visible);
}

} // namespace kv
