// Private to video/: one opened video file read with libavformat/libavcodec, giving
// frames by index as 24-bit blue-green-red rows and handing decoded sound on.
#pragma once
#include "video/media_player.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace kv {

// One frame converted for the grabber.
struct DecodedFrame {
    std::int64_t index = -1;        // frame number counted from 0
    std::vector<std::uint8_t> Bgr;  // VideoFormat layout
};

// Raises BackendError for a failing libav* result.
[[noreturn]] void ThrowAv(int averror);

class VideoDecoder {
public:
    // Opens the file and decodes its first frame; throws BackendError when the file is
    // not a video (pictures included), is damaged, or no frame can be decoded. Without
    // `withSound` the sound track is neither read nor decoded. `threaded` decodes on one
    // thread per core (playing, seeking); without it on the calling thread only: a
    // forward read that feeds other work keeps the cores busy anyway, and each decoding
    // thread holds a copy of the decoder's state and pictures of its own.
    explicit VideoDecoder(const std::filesystem::path& path, bool withSound = true, bool threaded = true);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    const VideoFormat& format() const { return format_; }
    // The stream's frame count, or its duration x frame rate when the container does not say.
    std::int64_t frameCount() const { return frameCount_; }
    AVRational frameRate() const { return frameRate_; }
    bool hasAudio() const { return audioIndex_ >= 0; }
    const AVCodecContext* audioCodec() const { return audio_; }

    // Decodes the next frame in display order; false at the end of the stream.
    bool next(DecodedFrame& out);
    // Positions on frame `index` exactly (key frame before it, then decoding forward) and
    // returns it; past the decodable end, the last frame there is. False when nothing decodes.
    bool seekExact(std::int64_t index, DecodedFrame& out);

    // Frames from, from + every, ... up to `to` (from >= 0, every >= 1) in one forward
    // pass: one exact seek to `from`, then decoding on. Frame n is the one SeekExact(n)
    // gives (the latest frame at or before n; past the decodable end, the last there is),
    // and only frames handed on are converted. `take` gets each in order and returns
    // false to stop. Returns the number handed on (0 when nothing decodes).
    using RangeSink = std::function<bool(std::int64_t n, const DecodedFrame& frame)>;
    std::int64_t readRange(std::int64_t from, std::int64_t to, std::int64_t every, const RangeSink& take);

    // Decoded sound frames met while reading forward with Next (not while seeking).
    std::function<void(const AVFrame*)> OnAudio;

private:
    enum class Got { Frame, End };
    Got decodeVideo(AVFrame* frame, bool wantAudio);
    std::int64_t indexOfTs(std::int64_t ts) const;
    // The next frame in display order with its index (see the .cpp for frames without a time).
    bool nextIndexed(AVFrame* out, std::int64_t& index, bool wantAudio);
    void convert(const AVFrame* frame, DecodedFrame& out);
    void rewind(std::int64_t index);
    void decodeAudio(const AVPacket* packet);
    void release();
    std::int64_t countFrames();
    // Reads every video packet's time: frame i is the i-th time in display order.
    void BuildTimeTable();

    AVFormatContext* fmt_ = nullptr;   // the demuxer
    AVCodecContext* video_ = nullptr;  // video decoder
    AVCodecContext* audio_ = nullptr;  // sound decoder, when there is a sound track
    SwsContext* sws_ = nullptr;        // conversion to 24-bit BGR at the opened size
    AVFrame* convertFrame_ = nullptr;  // the scaler's output, rows padded as libav wants them
    AVPacket* packet_ = nullptr;       // reused packet
    AVFrame* frame_ = nullptr;         // reused video frame
    AVFrame* audioFrame_ = nullptr;    // reused sound frame
    AVFrame* pending_ = nullptr;       // a frame read past a seek target, returned by Next first
    std::int64_t pendingIndex_ = -1;   // its index
    AVFrame* look_ = nullptr;          // the frame after the current one, read ahead for its time
    int videoIndex_ = -1;              // stream numbers in the container
    int audioIndex_ = -1;
    AVRational timeBase_{1, 1};        // video stream time base
    AVRational frameRate_{25, 1};      // frames per second
    std::int64_t startPts_ = 0;        // stream start time in time-base units
    std::int64_t frameCount_ = 0;
    // Display times of all frames, ascending, when the container's duration and frame
    // count disagree (variable frame rate): frames are then numbered and sought by their
    // own times rather than by index / frame rate. Empty otherwise.
    std::vector<std::int64_t> frameTimes_;
    bool untimedPictures_ = false;     // some video packets carry no time (see SeekExact)
    std::int64_t lastIndex_ = -1;      // index of the frame last decoded (display order)
    bool draining_ = false;            // end of file reached, decoder being drained
    VideoFormat format_;
};

} // namespace kv
