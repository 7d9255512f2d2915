// What the FFmpeg writers (AVI, MP4/WebM/MKV) hold while they encode one file: muxer,
// stream, encoder, converter and reused buffers, freed together. Inside video/ only.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <functional>
#include <string>

namespace kv {

// Raises WriteError "what: FFmpeg's text for code".
[[noreturn]] void ThrowFfmpegWrite(const std::string& what, int code);

struct EncodingSession {
    AVFormatContext* muxer = nullptr;   // owns the file's I/O context once opened
    AVStream* stream = nullptr;         // the one video stream
    AVCodecContext* encoder = nullptr;
    SwsContext* convert = nullptr;      // BGR24 rows to the encoder's pixel format
    AVFrame* frame = nullptr;           // the encoder's input picture, reused
    AVFrame* source = nullptr;          // the canvas rows copied into FFmpeg's padded buffer
    AVPacket* packet = nullptr;         // reused for every packet written

    EncodingSession() = default;
    EncodingSession(const EncodingSession&) = delete;
    EncodingSession& operator=(const EncodingSession&) = delete;
    // A file not finished is closed as it is (the caller removes it).
    ~EncodingSession();

    // Writes every packet the encoder has ready (all of them when draining), each first
    // given to `stamp` (in the encoder's time base) when there is one. Failures raise
    // WriteError with `encodeError` or `writeError`.
    void writePackets(const std::string& encodeError, const std::string& writeError,
                      const std::function<void(AVPacket&)>& stamp = {});
};

} // namespace kv
