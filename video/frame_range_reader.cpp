// FrameRangeReader over the decoder's forward range reading.
#include "video/frame_range_reader.h"

#include "video/ffmpeg_decoder.h"

#include <algorithm>
#include <cstring>

namespace kv {

std::int64_t FrameRange::count() const {
    // Example: from 10, to 20, every 3 gives (20 - 10) / 3 + 1 = 4 frames, namely 10, 13, 16 and
    // 19.
    if (from > to || every < 1 || from < 0) return 0;
    return (to - from) / every + 1;
}

FrameRangeReader::FrameRangeReader(const std::filesystem::path& path)
    : decoder_(std::make_unique<VideoDecoder>(path, false, false)) {}

FrameRangeReader::~FrameRangeReader() = default;

const VideoFormat& FrameRangeReader::format() const { return decoder_->format(); }

std::int64_t FrameRangeReader::frameCount() const { return decoder_->frameCount(); }

std::int64_t FrameRangeReader::read(const FrameRange& range, const Take& take) {
    // An empty range returns before any decoding.
    if (range.count() == 0) return 0;
    // Seeks clamp into the frames the backend reports, as the seeking bar does.
    const std::int64_t last = std::max<std::int64_t>(decoder_->frameCount() - 1, 0);
    const VideoFormat& f = decoder_->format();
    // Only the start is clamped to last; the end and the step reach the decoder unchanged.
    return decoder_->readRange(std::min(range.from, last), range.to, range.every,
                               [&](std::int64_t n, const DecodedFrame& frame) {
                                   Raster picture(f.width, f.height, PixelFormat::Bgr24);
                                   // The copy is no larger than either the decoded buffer or the
                                   // picture's rows.
                                   const std::size_t bytes = std::min(frame.Bgr.size(), picture.rowStride() * std::size_t(f.height));
                                   std::memcpy(picture.bits(), frame.Bgr.data(), bytes);
                                   // take's result is returned to the decoder, so false stops the
                                   // reading.
                                   return take(n, std::move(picture));
                               });
}

} // namespace kv
