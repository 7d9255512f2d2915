// Playback: the video page's player (open, close, play, pause, stop, state, volume,
// seeking, stepping) over the media player, made on first use, with the stored volume and
// rate that are sent again each time a file has been opened.
#pragma once
#include "video/media_player.h"

#include <QObject>

#include <cstdint>
#include <filesystem>
#include <memory>

namespace kv {

class FrameGrabber;

class Playback : public QObject {
    Q_OBJECT
public:
    explicit Playback(const PlayerOptions& options = {}, QObject* parent = nullptr);
    ~Playback() override;

    // Whether the player exists; activate() makes it (once) with the grabber stage.
    bool active() const { return backend_ != nullptr; }
    void activate();

    // Stops and closes the file (the grabber stays); nothing happens without a player.
    void close();
    // Opens `path`; throws BackendError (text with " ($CODE).") when it is not a
    // playable video. Re-sends volume and rate afterwards.
    void open(const std::filesystem::path& path);
    bool hasFile() const { return backend_ && backend_->hasFile(); }

    // Do nothing without a player. Each tells the components (signals below).
    void play();
    void pause();
    void stop();
    // NoFile while not active.
    PlayerState state() const;

    // Seeking; present once the player is active.
    bool hasSeeking() const { return active(); }
    void setTimeFormat(TimeFormat format);
    bool isUsingMediaTime() const;
    std::int64_t duration() const;
    std::int64_t currentPosition() const;
    std::int64_t stopPosition() const;
    // Absolute current position; the stop position is not changed by the backend.
    void setPositions(std::int64_t current, std::int64_t stop);

    // One frame forward; throws KelvoraError "Interface not supported" without a player.
    void step();

    // Native video size; false when no file is open.
    bool videoSize(int& width, int& height) const;
    VideoFormat videoFormat() const;

    // 0 (silence) .. 1 (full, the default), clamped.
    double volume() const { return volume_; }
    void setVolume(double volume);
    double rate() const { return rate_; }
    void setRate(double rate);

    // Used by FrameGrabber.
    void attachGrabber(FrameGrabber* grabber);

signals:
    // Emitted on the calling thread after a successful run, pause or stop (the seeking
    // bar runs its timer from run to the next pause or stop).
    void playing();
    void paused();
    void stopped();

private:
    void sendStoredSettings();

    PlayerOptions options_;
    std::unique_ptr<MediaPlayer> backend_; // made on first use
    FrameGrabber* grabber_ = nullptr;      // the grabber stage
    double volume_ = 1.0;
    double rate_ = 1.0;
};

} // namespace kv
