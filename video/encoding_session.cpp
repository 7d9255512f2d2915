/*
 * Releases an encoding session's FFmpeg objects and moves the packets the encoder has ready into
 * the muxer, turning FFmpeg error codes into WriteError.
 */
#include "video/encoding_session.h"

#include "core/errors.h"

namespace kv {

void ThrowFfmpegWrite(const std::string& what, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    throw WriteError(what + ": " + text);
}

EncodingSession::~EncodingSession() {
    sws_freeContext(convert);
    av_frame_free(&frame);
    av_frame_free(&source);
    av_packet_free(&packet);
    avcodec_free_context(&encoder);
    if (muxer) {
        // The I/O context is closed first, because freeing the format context alone leaves the
        // file open.
        avio_closep(&muxer->pb);
        avformat_free_context(muxer);
    }
}

void EncodingSession::writePackets(const std::string& encodeError, const std::string& writeError,
                                   const std::function<void(AVPacket&)>& stamp) {
    for (;;) {
        const int r = avcodec_receive_packet(encoder, packet);
        // EAGAIN means the encoder needs more input and EOF means draining is done; both end this
        // pass without an error.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
        if (r < 0) ThrowFfmpegWrite(encodeError, r);
        if (stamp) stamp(*packet);
        // `stamp` sees times in the encoder's time base, so rescaling to the stream's time base
        // has to come after it.
        av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        const int w = av_write_frame(muxer, packet);
        // The packet is released before the write result is checked, so a throw still leaves the
        // reused packet empty.
        av_packet_unref(packet);
        if (w < 0) ThrowFfmpegWrite(writeError, w);
    }
}

} // namespace kv
