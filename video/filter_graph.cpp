// Playback over the media backend.
#include "video/filter_graph.h"

#include "video/sample_grabber.h"
#include "video/seek_math.h"

#include <algorithm>

namespace kv {

Playback::Playback(const BackendOptions& options, QObject* parent) : QObject(parent), options_(options) {}

// The backend is reset explicitly so it goes before the other members, whatever their declaration
// order.
Playback::~Playback() {
    // The streaming thread ends before the grabber it feeds can go.
    backend_.reset();
}

void Playback::activate() {
    // The graph is created only once; later calls leave the existing backend untouched.
    if (backend_) return;
    backend_ = CreateMediaBackend(options_);
    // Wires a grabber that was attached before the graph existed, so attachGrabber may be called
    // in either order with activate.
    attachGrabber(grabber_);
}

void Playback::attachGrabber(FrameGrabber* grabber) {
    // The pointer is kept even without a graph, so the next activate can wire it.
    grabber_ = grabber;
    if (!backend_) return;
    // The sink captures the grabber pointer by value; a later call replaces the sink, and a null
    // grabber clears it.
    if (grabber_)
        backend_->setFrameSink([g = grabber_](double t, const std::uint8_t* b, std::size_t n) { g->receive(t, b, n); });
    else
        backend_->setFrameSink({});
}

void Playback::clearGraph() {
    if (!backend_) return;
    // Read before clear(), which changes the state; graphStopped is emitted only when the graph
    // was not already stopped.
    const bool wasRunning = backend_->state() != GraphState::Stopped;
    backend_->clear();
    if (wasRunning) emit graphStopped();
}

void Playback::renderFile(const std::filesystem::path& path) {
    // Creates the graph if needed, so rendering works on a Playback that was never activated.
    activate();
    backend_->renderFile(path);
    // Settings changed while no file was rendered were only stored, so they reach the backend
    // here.
    sendStoredSettings();
}

void Playback::sendStoredSettings() {
    // Needs a backend; its callers activate first.
    backend_->setVolumeCentibels(VolumeToHundredthsDb(volume_));
    backend_->setBalance(balance_);
    backend_->setRate(rate_);
}

void Playback::play() {
    if (!backend_) return;
    backend_->run();
    emit graphRunning();
}

void Playback::pause() {
    if (!backend_) return;
    backend_->pause();
    emit graphPaused();
}

void Playback::stop() {
    if (!backend_) return;
    backend_->stop();
    emit graphStopped();
}

GraphState Playback::state() const { return backend_ ? backend_->state() : GraphState::NoGraph; }

void Playback::setTimeFormat(TimeFormat format) {
    if (backend_) backend_->setTimeFormat(format);
}

bool Playback::isUsingMediaTime() const { return !backend_ || backend_->timeFormat() == TimeFormat::MediaTime; }

std::int64_t Playback::duration() const { return backend_ ? backend_->duration() : 0; }
std::int64_t Playback::currentPosition() const { return backend_ ? backend_->currentPosition() : 0; }
std::int64_t Playback::stopPosition() const { return backend_ ? backend_->stopPosition() : 0; }

void Playback::setPositions(std::int64_t current, std::int64_t stop) {
    if (backend_) backend_->setPositions(current, stop);
}

void Playback::step() {
    // Unlike play, pause and stop, stepping without a graph throws instead of doing nothing.
    if (!backend_) throw KelvoraError("Interface not supported");
    backend_->step();
}

bool Playback::videoSize(int& width, int& height) const {
    // hasFile() is false without a backend, so backend_ is non-null past this check.
    if (!hasFile()) return false;
    const VideoFormat f = backend_->videoFormat();
    width = f.width;
    height = f.height;
    return true;
}

VideoFormat Playback::videoFormat() const { return backend_ ? backend_->videoFormat() : VideoFormat{}; }

void Playback::setVolume(int volume) {
    // For example, 12000 is stored as 10000 and -5 as 0; the value is kept even without a file.
    volume_ = std::clamp(volume, 0, 10000);
    if (hasFile()) backend_->setVolumeCentibels(VolumeToHundredthsDb(volume_));
}

void Playback::setBalance(int balance) {
    balance_ = std::clamp(balance, -10000, 10000);
    if (hasFile()) backend_->setBalance(balance_);
}

void Playback::setRate(double rate) {
    // Zero and negative rates are ignored, leaving the previous rate.
    if (rate > 0) rate_ = rate;
}

void Playback::setVideoVisible(bool visible) {
    if (backend_) backend_->setVideoVisible(visible);
}

} // namespace kv
