// The media backend as the video page sees it: open a file, run, pause, stop, seek, step,
// volume, and a stream of decoded 24-bit frames. No FFmpeg type appears here.
#pragma once
#include "core/errors.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace kv {

// A failing backend request; what() is the backend's text followed by " ($CODE).".
class BackendError : public KelvoraError {
public:
    BackendError(std::int32_t code, const std::string& backendText);
    std::int32_t code() const { return code_; }

private:
    std::int32_t code_;
};

// " ($" + the code as 32-bit upper-case hexadecimal + ")."
std::string BackendErrorSuffix(std::int32_t code);

// What the player is doing.
enum class PlayerState { NoFile, Stopped, Paused, Playing };

enum class TimeFormat {
    Frame,     // positions are frame indexes counted from 0
    MediaTime, // positions are in 100-nanosecond units
};

// The format of the frames the grabber receives: 24 bits, blue-green-red, rows from the
// top, each padded to a multiple of 4 bytes (the layout of Raster's pixel memory).
struct VideoFormat {
    int width = 0;
    int height = 0;
    int bitCount = 24;
    std::size_t imageSize = 0; // rowStride(Width, 24) * Height
};

// Called on the streaming thread for every frame that reaches the grabber stage.
// `sampleTime` is the frame's time in seconds from the start of the stream.
using FrameSink = std::function<void(double sampleTime, const std::uint8_t* buffer, std::size_t length)>;

struct PlayerOptions {
    // Play sound through the default audio output when there is one (and a Qt
    // application object exists); without, playback goes on silently.
    bool sound = true;
};

// The operations the page relies on. Every method is called from one thread (the
// user-interface thread); only the frame sink runs on the streaming thread.
class MediaPlayer {
public:
    virtual ~MediaPlayer() = default;

    // Stops and closes the current file; the grabber stage (the sink) stays.
    virtual void clear() = 0;
    // Opens `path` and builds the playback chain; the player is then stopped at frame 0.
    // Throws BackendError and keeps the earlier file when `path` is not a playable video.
    virtual void open(const std::filesystem::path& path) = 0;
    virtual bool hasFile() const = 0;

    // Run plays from the current position, paced by the stream's timestamps; Pause
    // delivers the frame at the position when none has been shown there yet. All three
    // return once the streaming thread has taken the new state (no frame is delivered
    // after Pause or Stop returns).
    virtual void run() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual PlayerState state() const = 0;

    virtual void setTimeFormat(TimeFormat format) = 0;
    virtual TimeFormat timeFormat() const = 0;
    // Duration, current position and stop position in the current time format.
    virtual std::int64_t duration() const = 0;
    virtual std::int64_t currentPosition() const = 0;
    virtual std::int64_t stopPosition() const = 0;
    // Seeks to `current` (absolute, current time format) and returns once the frame
    // there has been delivered to the sink; playback, if running, goes on from there.
    // The frame shown at a time is the last one starting at or before it.
    virtual void setPositions(std::int64_t current, std::int64_t stop) = 0;
    // Delivers exactly the next frame and leaves the player paused.
    virtual void step() = 0;

    virtual VideoFormat videoFormat() const = 0;
    // 0 (silence) .. 1 (full), as the user sets it; the player applies the loudness taper.
    virtual void setVolume(double volume) = 0;
    virtual void setRate(double rate) = 0;

    // The grabber stage; set before open().
    virtual void setFrameSink(FrameSink sink) = 0;
};

// The FFmpeg backend.
std::unique_ptr<MediaPlayer> CreateMediaPlayer(const PlayerOptions& options = {});

} // namespace kv
