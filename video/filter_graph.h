// Playback: the playback graph of the video page (open, clear, run, pause, stop,
// state, volume, seeking, stepping) over the media backend, with the stored volume,
// balance and rate that are sent again each time a file has been rendered.
#pragma once
#include "video/media_backend.h"

#include <QObject>

#include <cstdint>
#include <filesystem>
#include <memory>

namespace kv {

class FrameGrabber;

class Playback : public QObject {
    Q_OBJECT
public:
    explicit Playback(const BackendOptions& options = {}, QObject* parent = nullptr);
    ~Playback() override;

    // Whether a graph exists; Activate creates it (once) with the grabber stage.
    bool active() const { return backend_ != nullptr; }
    void activate();

    // Stops and empties the graph (the grabber stays); nothing happens without a graph.
    void clearGraph();
    // Renders `path`; throws BackendError (text with " ($CODE).") when it is not a
    // playable video. Re-sends volume, balance and rate afterwards.
    void renderFile(const std::filesystem::path& path);
    bool hasFile() const { return backend_ && backend_->hasFile(); }

    // Do nothing without a graph. Each tells the components (signals below).
    void play();
    void pause();
    void stop();
    // NoGraph while not active.
    GraphState state() const;

    // The seeking interface; present once the graph is active.
    bool hasSeeking() const { return active(); }
    void setTimeFormat(TimeFormat format);
    bool isUsingMediaTime() const;
    std::int64_t duration() const;
    std::int64_t currentPosition() const;
    std::int64_t stopPosition() const;
    // Absolute current position; the stop position is not changed by the backend.
    void setPositions(std::int64_t current, std::int64_t stop);

    // One frame forward; throws KelvoraError "Interface not supported" without a graph.
    void step();

    // Native video size; false when no file is rendered.
    bool videoSize(int& width, int& height) const;
    VideoFormat videoFormat() const;

    // 0..10000 (clamped), default 10000; sent as hundredths of a decibel once a file is rendered.
    int volume() const { return volume_; }
    void setVolume(int volume);
    int balance() const { return balance_; }
    void setBalance(int balance);
    double rate() const { return rate_; }
    void setRate(double rate);
    bool linearVolume() const { return linearVolume_; }

    void setVideoVisible(bool visible);

    // Used by FrameGrabber.
    void attachGrabber(FrameGrabber* grabber);

signals:
    // Emitted on the calling thread after a successful run, pause or stop (the seeking
    // bar runs its timer from run to the next pause or stop).
    void graphRunning();
    void graphPaused();
    void graphStopped();

private:
    void sendStoredSettings();

    BackendOptions options_;
    std::unique_ptr<IMediaBackend> backend_; // the graph, once active
    FrameGrabber* grabber_ = nullptr;      // the grabber stage
    int volume_ = 10000;
    int balance_ = 0;
    double rate_ = 1.0;
    bool linearVolume_ = true;
};

} // namespace kv
