// FrameGrabber: the stage between decoder and screen that receives every decoded frame,
// keeps a copy of the latest one, and turns a frame into a Raster; and the page's
// per-frame handler OnFrameDecoded with the capture copy that excludes it.
#pragma once
#include "video/media_player.h"

#include "core/raster.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace kv {

class Playback;

class FrameGrabber : public QObject {
    Q_OBJECT
public:
    // The per-frame callback; runs on the streaming thread, one call at a time.
    using BufferCallback = std::function<void(double sampleTime, const std::uint8_t* buffer, std::size_t length)>;

    // Joins `player` as its grabber stage (the player passes every frame through it).
    explicit FrameGrabber(Playback& player, QObject* parent = nullptr);
    ~FrameGrabber() override;

    // Set while no file plays (before the first open).
    void setCallback(BufferCallback callback);

    // The format of the frames of the opened file (24-bit, rows from the top).
    VideoFormat connectedMediaType() const;

    // Frame to bitmap from a callback's buffer: `target` becomes a 24-bit picture of the
    // video's size holding min(length, image size) bytes of the buffer. False (target
    // unchanged) without a target, with a zero length or when no file is connected.
    bool frameToBitmap(Raster* target, const std::uint8_t* buffer, std::size_t length);
    // Frame to bitmap from the current buffer (the latest frame received); false when
    // no frame has been received yet.
    bool frameToBitmap(Raster* target);

    // The player's side: a frame arriving on the streaming thread.
    void receive(double sampleTime, const std::uint8_t* buffer, std::size_t length);

signals:
    // Emitted on the streaming thread after each callback; connect with an automatic or
    // queued connection to repaint on the user-interface thread.
    void frameReceived(double sampleTime);

private:
    Playback& player_;
    BufferCallback callback_;
    std::mutex callbackLock_;          // one callback at a time
    mutable std::mutex bufferLock_;    // guards the two fields below
    std::vector<std::uint8_t> buffer_; // latest frame received
    VideoFormat bufferFormat_;        // its format
};

// The video page's grabber callback: under the grab bitmap's canvas lock, writes the frame
// into it and calls `repaint` (which must not wait for the user-interface thread); the
// lock is released on every way out.
void OnFrameDecoded(FrameGrabber& grabber, Raster& grab, double sampleTime, const std::uint8_t* buffer,
                          std::size_t length, const std::function<void()>& repaint = {});

// Capture, first two steps: refresh the grab bitmap from the grabber's current buffer and
// copy it into `preview`, both under the grab bitmap's canvas lock, so the copy never
// sees a half-written frame.
void CaptureGrab(FrameGrabber& grabber, Raster& grab, Raster& preview);

} // namespace kv
