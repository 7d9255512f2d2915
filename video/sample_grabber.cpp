// TSampleGrabber and the page's grab-bitmap handlers.
#include "video/sample_grabber.h"

#include "video/filter_graph.h"

#include "core/limits.h"

#include <algorithm>
#include <cstring>

namespace kv {

namespace {

// The bitmap a frame of `format` becomes; false when the format describes no picture.
bool FillBitmap(TBitmap* target, const TVideoFormat& format, const std::uint8_t* bytes, std::size_t length) {
    if (!target || !bytes || length == 0) return false;
    if (format.Width <= 0 || format.Height <= 0 || format.BitCount != 24) return false;
    TBitmap section;
    try {
        section = TBitmap(format.Width, format.Height, TPixelFormat::pf24bit);
    } catch (const EKelvora&) {
        return false;
    }
    std::size_t imageSize = format.ImageSize ? format.ImageSize : ImageBytes(format.Width, format.Height, 24);
    imageSize = std::min(imageSize, section.RowStride() * std::size_t(format.Height));
    std::memcpy(section.Bits(), bytes, std::min(length, imageSize));
    *target = std::move(section);
    return true;
}

} // namespace

TSampleGrabber::TSampleGrabber(TFilterGraph& graph, QObject* parent) : QObject(parent), graph_(graph) {
    graph_.AttachGrabber(this);
}

TSampleGrabber::~TSampleGrabber() { graph_.AttachGrabber(nullptr); }

void TSampleGrabber::SetCallback(TBufferCallback callback) {
    std::lock_guard<std::mutex> lock(callbackLock_);
    callback_ = std::move(callback);
}

TVideoFormat TSampleGrabber::ConnectedMediaType() const { return graph_.VideoFormat(); }

bool TSampleGrabber::FrameToBitmap(TBitmap* target, const std::uint8_t* buffer, std::size_t length) {
    if (!target || length == 0) return false;
    return FillBitmap(target, ConnectedMediaType(), buffer, length);
}

bool TSampleGrabber::FrameToBitmap(TBitmap* target) {
    if (!target) return false;
    std::lock_guard<std::mutex> lock(bufferLock_);
    if (buffer_.empty()) return false;
    return FillBitmap(target, bufferFormat_, buffer_.data(), buffer_.size());
}

void TSampleGrabber::Receive(double sampleTime, const std::uint8_t* buffer, std::size_t length) {
    std::lock_guard<std::mutex> one(callbackLock_);
    {
        const TVideoFormat format = ConnectedMediaType();
        std::lock_guard<std::mutex> lock(bufferLock_);
        buffer_.assign(buffer, buffer + length);
        bufferFormat_ = format;
    }
    if (callback_) callback_(sampleTime, buffer, length);
    emit FrameReceived(sampleTime);
}

void SampleGrabber1Buffer(TSampleGrabber& grabber, TBitmap& grab, double sampleTime, const std::uint8_t* buffer,
                          std::size_t length, const std::function<void()>& repaint) {
    TCanvasLock lock(grab.Canvas());
    grabber.FrameToBitmap(&grab, buffer, length);
    if (repaint) repaint();
}

void CaptureGrab(TSampleGrabber& grabber, TBitmap& grab, TBitmap& preview) {
    TCanvasLock lock(grab.Canvas());
    grabber.FrameToBitmap(&grab);
    preview.Assign(&grab);
}

} // namespace kv
