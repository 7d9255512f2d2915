// FrameGrabber and the page's grab-bitmap handlers.
#include "video/sample_grabber.h"

#include "video/playback.h"

#include "core/limits.h"

#include <algorithm>
#include <cstring>

namespace kv {

namespace {

// The bitmap a frame of `format` becomes; false when the format describes no picture.
bool FillBitmap(Raster* target, const VideoFormat& format, const std::uint8_t* bytes, std::size_t length) {
    if (!target || !bytes || length == 0) return false;
    // Only 24-bit frames of positive size are converted; building into a local raster leaves
    // target unchanged when a check fails or construction throws.
    if (format.width <= 0 || format.height <= 0 || format.bitCount != 24) return false;
    Raster section;
    try {
        section = Raster(format.width, format.height, PixelFormat::Bgr24);
    } catch (const KelvoraError&) {
        return false;
    }
    // A zero imageSize falls back to the computed size; the cap at stride times height keeps the
    // copy inside the raster, and a shorter buffer fills only its first bytes.
    std::size_t imageSize = format.imageSize ? format.imageSize : ImageBytes(format.width, format.height, 24);
    imageSize = std::min(imageSize, section.rowStride() * std::size_t(format.height));
    std::memcpy(section.bits(), bytes, std::min(length, imageSize));
    *target = std::move(section);
    return true;
}

} // namespace

FrameGrabber::FrameGrabber(Playback& player, QObject* parent) : QObject(parent), player_(player) {
    player_.attachGrabber(this);
}

// Clears the player's frame sink, so no frame reaches a destroyed grabber.
FrameGrabber::~FrameGrabber() { player_.attachGrabber(nullptr); }

void FrameGrabber::setCallback(BufferCallback callback) {
    std::lock_guard<std::mutex> lock(callbackLock_);
    callback_ = std::move(callback);
}

VideoFormat FrameGrabber::connectedMediaType() const { return player_.videoFormat(); }

bool FrameGrabber::frameToBitmap(Raster* target, const std::uint8_t* buffer, std::size_t length) {
    if (!target || length == 0) return false;
    return FillBitmap(target, connectedMediaType(), buffer, length);
}

bool FrameGrabber::frameToBitmap(Raster* target) {
    if (!target) return false;
    std::lock_guard<std::mutex> lock(bufferLock_);
    if (buffer_.empty()) return false;
    // Uses the format stored with the buffer, not the player's current one, so the picture matches
    // that frame.
    return FillBitmap(target, bufferFormat_, buffer_.data(), buffer_.size());
}

void FrameGrabber::receive(double sampleTime, const std::uint8_t* buffer, std::size_t length) {
    // Held for the whole delivery, so callbacks never overlap and setCallback waits for a running
    // one; the buffer is stored before the callback so frameToBitmap() already sees this frame.
    std::lock_guard<std::mutex> one(callbackLock_);
    {
        const VideoFormat format = connectedMediaType();
        std::lock_guard<std::mutex> lock(bufferLock_);
        buffer_.assign(buffer, buffer + length);
        bufferFormat_ = format;
    }
    if (callback_) callback_(sampleTime, buffer, length);
    emit frameReceived(sampleTime);
}

void OnFrameDecoded(FrameGrabber& grabber, Raster& grab, double sampleTime, const std::uint8_t* buffer,
                          std::size_t length, const std::function<void()>& repaint) {
    RasterLock lock(grab.canvas());
    // A failed conversion leaves the bitmap as it was; repaint runs regardless.
    grabber.frameToBitmap(&grab, buffer, length);
    if (repaint) repaint();
}

void CaptureGrab(FrameGrabber& grabber, Raster& grab, Raster& preview) {
    RasterLock lock(grab.canvas());
    // Without a received frame the grab bitmap is unchanged and the preview gets the previous
    // picture.
    grabber.frameToBitmap(&grab);
    preview.assign(&grab);
}

} // namespace kv
