// Playback over the media player.
#include "video/playback.h"

#include "video/sample_grabber.h"
#include "video/seek_math.h"

#include <algorithm>

namespace kv {

Playback::Playback(const PlayerOptions& options, QObject* parent) : QObject(parent), options_(options) {}

Playback::~Playback() {
    // The streaming thread ends before the grabber it feeds can go.
    backend_.reset();
}

void Playback::activate() {
    // A second call keeps the existing player; a grabber stored earlier by attachGrabber is
    // connected here, once the player exists.
    if (backend_) return;
    backend_ = CreateMediaPlayer(options_);
    attachGrabber(grabber_);
}

void Playback::attachGrabber(FrameGrabber* grabber) {
    // Stored even without a player so that activate can connect it later; the sink lambda captures
    // the pointer by value and replaces any earlier sink, and a null grabber clears it.
    grabber_ = grabber;
    if (!backend_) return;
    if (grabber_)
        backend_->setFrameSink([g = grabber_](double t, const std::uint8_t* b, std::size_t n) { g->receive(t, b, n); });
    else
        backend_->setFrameSink({});
}

void Playback::close() {
    if (!backend_) return;
    // Read before clear, which changes the state, so stopped is emitted only when the player was
    // not already Stopped.
    const bool wasRunning = backend_->state() != PlayerState::Stopped;
    backend_->clear();
    if (wasRunning) emit stopped();
}

void Playback::open(const std::filesystem::path& path) {
    activate();
    backend_->open(path);
    // setVolume forwards only while a file is open and setRate never forwards, so the stored
    // values reach the backend here.
    sendStoredSettings();
}

void Playback::sendStoredSettings() {
    backend_->setVolume(volume_);
    backend_->setRate(rate_);
}

void Playback::play() {
    if (!backend_) return;
    // The signal follows the backend call, so an exception from the backend leaves it unsent.
    backend_->run();
    emit playing();
}

void Playback::pause() {
    if (!backend_) return;
    backend_->pause();
    emit paused();
}

void Playback::stop() {
    if (!backend_) return;
    backend_->stop();
    emit stopped();
}

PlayerState Playback::state() const { return backend_ ? backend_->state() : PlayerState::NoFile; }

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
    if (!backend_) throw KelvoraError("Interface not supported");
    backend_->step();
}

bool Playback::videoSize(int& width, int& height) const {
    if (!hasFile()) return false;
    const VideoFormat f = backend_->videoFormat();
    width = f.width;
    height = f.height;
    return true;
}

VideoFormat Playback::videoFormat() const { return backend_ ? backend_->videoFormat() : VideoFormat{}; }

void Playback::setVolume(double volume) {
    // For example 1.5 stores 1.0 and -0.2 stores 0.0; without a file the value waits for the next
    // open.
    volume_ = std::clamp(volume, 0.0, 1.0);
    if (hasFile()) backend_->setVolume(volume_);
}

void Playback::setRate(double rate) {
    // Zero or negative rates are ignored.
    if (rate > 0) rate_ = rate;
}

} // namespace kv
