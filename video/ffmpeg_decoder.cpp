// Private to video/: demuxing, exact frame seeking and conversion to 24-bit BGR rows.
#include "video/ffmpeg_decoder.h"

#include "core/limits.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <iterator>
#include <memory>
#include <string_view>

namespace kv {

namespace {

// Frames further than this before the target may skip non-reference pictures while
// decoding forward; larger than any reorder delay a real stream uses.
constexpr std::int64_t kSkipMargin = 16;

void QuietLibav() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// Demuxers that read still pictures (one per file or numbered sequences). They are left
// to the picture loader: a picture, whatever its file name, is not a video.
bool IsPictureDemuxer(const char* names) {
    static constexpr std::string_view kPictures[] = {"image2", "image2pipe", "gif", "apng", "ico",
                                                     "alias_pix", "brender_pix", "fits", "mjpeg",
                                                     "mpjpeg", "ingenient"};
    std::string_view all(names ? names : "");
    while (!all.empty()) {
        std::size_t comma = all.find(',');
        std::string_view name = all.substr(0, comma);
        if (name.size() > 5 && name.substr(name.size() - 5) == "_pipe") return true;
        for (std::string_view p : kPictures)
            if (name == p) return true;
        if (comma == std::string_view::npos) break;
        all.remove_prefix(comma + 1);
    }
    return false;
}

AVCodecContext* OpenDecoder(const AVStream* st, bool threads) {
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) ThrowAv(AVERROR_DECODER_NOT_FOUND);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    if (!c) ThrowAv(AVERROR(ENOMEM));
    int r = avcodec_parameters_to_context(c, st->codecpar);
    if (r >= 0) {
        c->pkt_timebase = st->time_base;
        if (threads) {
            c->thread_count = 0; // one per core
            c->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        }
        r = avcodec_open2(c, codec, nullptr);
    }
    if (r < 0) {
        avcodec_free_context(&c);
        ThrowAv(r);
    }
    return c;
}

} // namespace

[[noreturn]] void ThrowAv(int averror) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(averror, text, sizeof text);
    throw BackendError(averror, text);
}

VideoDecoder::VideoDecoder(const std::filesystem::path& path) {
    QuietLibav();
    try {
        int r = avformat_open_input(&fmt_, path.c_str(), nullptr, nullptr);
        if (r < 0) ThrowAv(r);
        if (IsPictureDemuxer(fmt_->iformat->name)) ThrowAv(AVERROR_INVALIDDATA);
        r = avformat_find_stream_info(fmt_, nullptr);
        if (r < 0) ThrowAv(r);
        videoIndex_ = av_find_best_stream(fmt_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (videoIndex_ < 0) ThrowAv(videoIndex_);
        AVStream* st = fmt_->streams[videoIndex_];
        if (st->disposition & AV_DISPOSITION_ATTACHED_PIC) ThrowAv(AVERROR_STREAM_NOT_FOUND);
        if (st->codecpar->width <= 0 || st->codecpar->height <= 0) ThrowAv(AVERROR_INVALIDDATA);
        for (unsigned i = 0; i < fmt_->nb_streams; ++i)
            if (int(i) != videoIndex_) fmt_->streams[i]->discard = AVDISCARD_ALL;

        timeBase_ = st->time_base;
        frameRate_ = av_guess_frame_rate(fmt_, st, nullptr);
        if (frameRate_.num <= 0 || frameRate_.den <= 0) frameRate_ = {25, 1};
        format_.width = st->codecpar->width;
        format_.height = st->codecpar->height;
        format_.ImageSize = ImageBytes(format_.width, format_.height, 24);

        if (st->nb_frames > 0) frameCount_ = st->nb_frames;

        video_ = OpenDecoder(st, true);
        int a = av_find_best_stream(fmt_, AVMEDIA_TYPE_AUDIO, -1, videoIndex_, nullptr, 0);
        if (a >= 0) {
            try {
                audio_ = OpenDecoder(fmt_->streams[a], false);
                audioIndex_ = a;
                fmt_->streams[a]->discard = AVDISCARD_DEFAULT;
            } catch (const BackendError&) {
                audio_ = nullptr; // a sound track we cannot decode: play silently
            }
        }
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
        audioFrame_ = av_frame_alloc();
        pending_ = av_frame_alloc();
        look_ = av_frame_alloc();
        if (!packet_ || !frame_ || !audioFrame_ || !pending_ || !look_) ThrowAv(AVERROR(ENOMEM));

        // A file whose chain opens but yields no picture (cut short, damaged) is refused
        // here rather than showing nothing later. The first frame also fixes index 0.
        if (decodeVideo(frame_, false) != Got::Frame) ThrowAv(AVERROR_INVALIDDATA);
        std::int64_t first = frame_->best_effort_timestamp;
        startPts_ = first != AV_NOPTS_VALUE ? first : (st->start_time != AV_NOPTS_VALUE ? st->start_time : 0);
        av_frame_unref(frame_);
        if (frameCount_ <= 0) frameCount_ = countFrames();
        rewind(0);
    } catch (...) {
        release();
        throw;
    }
}

VideoDecoder::~VideoDecoder() { release(); }

std::int64_t VideoDecoder::countFrames() {
    // The container keeps no count (MPEG program streams): count the pictures. FFmpeg's
    // duration estimate for these files can be far off (0.84 s for a 1.2 s clip), so it
    // is only the last resort.
    rewind(0);
    std::int64_t packets = 0;
    for (unsigned i = 0; i < fmt_->nb_streams; ++i)
        if (int(i) != videoIndex_) fmt_->streams[i]->discard = AVDISCARD_ALL;
    while (av_read_frame(fmt_, packet_) >= 0) {
        if (packet_->stream_index == videoIndex_) ++packets;
        av_packet_unref(packet_);
    }
    if (audioIndex_ >= 0) fmt_->streams[audioIndex_]->discard = AVDISCARD_DEFAULT;
    if (packets > 0) return packets;
    const AVStream* st = fmt_->streams[videoIndex_];
    double seconds = 0;
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
        seconds = double(st->duration) * av_q2d(timeBase_);
    else if (fmt_->duration != AV_NOPTS_VALUE && fmt_->duration > 0)
        seconds = double(fmt_->duration) / AV_TIME_BASE;
    return std::llround(seconds * av_q2d(frameRate_));
}

void VideoDecoder::release() {
    sws_freeContext(sws_);
    sws_ = nullptr;
    av_frame_free(&frame_);
    av_frame_free(&audioFrame_);
    av_frame_free(&pending_);
    av_frame_free(&look_);
    av_packet_free(&packet_);
    avcodec_free_context(&video_);
    avcodec_free_context(&audio_);
    if (fmt_) avformat_close_input(&fmt_);
}

VideoDecoder::Got VideoDecoder::decodeVideo(AVFrame* frame, bool wantAudio) {
    for (;;) {
        int r = avcodec_receive_frame(video_, frame);
        if (r == 0) return Got::Frame;
        if (r != AVERROR(EAGAIN)) return Got::End; // drained, or the decoder gave up
        if (draining_) return Got::End;
        r = av_read_frame(fmt_, packet_);
        if (r < 0) {
            // End of file, or a read error in a damaged file: both end the stream.
            draining_ = true;
            avcodec_send_packet(video_, nullptr);
            continue;
        }
        if (packet_->stream_index == videoIndex_) {
            // Damaged packets are dropped; the decoder resynchronises on later ones.
            avcodec_send_packet(video_, packet_);
        } else if (packet_->stream_index == audioIndex_ && wantAudio) {
            decodeAudio(packet_);
        }
        av_packet_unref(packet_);
    }
}

void VideoDecoder::decodeAudio(const AVPacket* packet) {
    if (!audio_ || avcodec_send_packet(audio_, packet) < 0) return;
    while (avcodec_receive_frame(audio_, audioFrame_) == 0) {
        if (OnAudio) OnAudio(audioFrame_);
        av_frame_unref(audioFrame_);
    }
}

std::int64_t VideoDecoder::indexOfTs(std::int64_t ts) const {
    return av_rescale_q_rnd(ts - startPts_, timeBase_, av_inv_q(frameRate_),
                            AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

bool VideoDecoder::nextIndexed(AVFrame* out, std::int64_t& index, bool wantAudio) {
    if (pending_->buf[0]) {
        av_frame_move_ref(out, pending_);
        index = lastIndex_ = pendingIndex_;
        return true;
    }
    if (look_->buf[0])
        av_frame_move_ref(out, look_);
    else if (decodeVideo(out, wantAudio) != Got::Frame)
        return false;
    if (out->pts != AV_NOPTS_VALUE) {
        index = indexOfTs(out->pts);
    } else if (decodeVideo(look_, wantAudio) == Got::Frame && look_->pts != AV_NOPTS_VALUE) {
        // Frames are output in display order: one without a time of its own (MPEG program
        // streams give none to pictures sharing a packet) stands just before the next one
        // that has a time. The decoder's guess from decoding times goes wrong after a seek.
        index = indexOfTs(look_->pts) - 1;
    } else if (out->best_effort_timestamp != AV_NOPTS_VALUE) {
        index = indexOfTs(out->best_effort_timestamp);
    } else {
        index = lastIndex_ + 1;
    }
    if (lastIndex_ >= 0 && index <= lastIndex_) index = lastIndex_ + 1; // times that do not advance still move on
    lastIndex_ = index;
    return true;
}

void VideoDecoder::convert(const AVFrame* frame, DecodedFrame& out) {
    sws_ = sws_getCachedContext(sws_, frame->width, frame->height, AVPixelFormat(frame->format),
                                format_.width, format_.height, AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr,
                                nullptr, nullptr);
    out.Bgr.assign(format_.ImageSize, 0);
    if (!sws_) return; // an unconvertible picture shows black rather than stopping playback
    std::uint8_t* dst[4] = {out.Bgr.data(), nullptr, nullptr, nullptr};
    int dstStride[4] = {int(rowStride(format_.width, 24)), 0, 0, 0};
    sws_scale(sws_, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
}

bool VideoDecoder::next(DecodedFrame& out) {
    std::int64_t idx;
    if (!nextIndexed(frame_, idx, true)) return false;
    out.index = idx;
    convert(frame_, out);
    av_frame_unref(frame_);
    return true;
}

void VideoDecoder::rewind(std::int64_t index) {
    std::int64_t ts = startPts_ + av_rescale_q(index, av_inv_q(frameRate_), timeBase_);
    int r = index > 0 ? av_seek_frame(fmt_, videoIndex_, ts, AVSEEK_FLAG_BACKWARD) : -1;
    // To the start: MPEG program streams time their first packet before the first
    // picture's display time, so aiming at that time exactly would skip it.
    const std::int64_t second = av_rescale_q(1, AVRational{1, 1}, timeBase_);
    if (r < 0) r = avformat_seek_file(fmt_, videoIndex_, INT64_MIN, startPts_ - second, startPts_, 0);
    if (r < 0) r = avformat_seek_file(fmt_, videoIndex_, INT64_MIN, startPts_, startPts_, 0);
    if (r < 0) avformat_seek_file(fmt_, -1, INT64_MIN, 0, 0, AVSEEK_FLAG_BYTE);
    av_frame_unref(pending_);
    av_frame_unref(look_);
    avcodec_flush_buffers(video_);
    if (audio_) avcodec_flush_buffers(audio_);
    draining_ = false;
    lastIndex_ = -1;
}

bool VideoDecoder::seekExact(std::int64_t index, DecodedFrame& out) {
    if (index < 0) index = 0;
    // The latest frame at or before the target.
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> holder(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
    AVFrame* best = holder.get();
    if (!best) ThrowAv(AVERROR(ENOMEM));
    std::int64_t bestIndex = -1;
    // Where to start decoding: at the target's time first; when the demuxer lands after
    // it, 1, 4 and 16 seconds earlier, and in the end from the start of the file.
    const std::int64_t fps = std::max<std::int64_t>(1, std::int64_t(std::ceil(av_q2d(frameRate_))));
    const std::int64_t backoff[] = {0, fps, 4 * fps, 16 * fps};
    std::size_t attempt = 0;
    bool fromStart = index == 0;
    rewind(index);
    for (;;) {
        video_->skip_frame = AVDISCARD_DEFAULT;
        bool first = true;
        bool retry = false;
        for (;;) {
            std::int64_t idx;
            if (!nextIndexed(frame_, idx, false)) break;
            if (first && idx > index && !fromStart) {
                retry = true; // the demuxer landed after the target
                av_frame_unref(frame_);
                break;
            }
            first = false;
            if (idx <= index) {
                av_frame_unref(best);
                av_frame_move_ref(best, frame_);
                bestIndex = idx;
                if (idx == index) break;
                // Pictures nobody refers to are not decoded while far before the target.
                video_->skip_frame = idx < index - kSkipMargin ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
            } else {
                // The target does not exist as such (a gap in the timestamps): the frame
                // shown at its time is the one before it, or this one when there is none.
                if (bestIndex < 0) {
                    av_frame_move_ref(best, frame_);
                    bestIndex = idx;
                } else {
                    av_frame_move_ref(pending_, frame_); // Next starts with it
                    pendingIndex_ = idx;
                }
                break;
            }
        }
        video_->skip_frame = AVDISCARD_DEFAULT;
        // Landing after the last picture that decodes (near the end) yields nothing at all.
        if (bestIndex < 0 && !fromStart) retry = true;
        if (!retry) break;
        bestIndex = -1;
        av_frame_unref(best);
        if (++attempt < std::size(backoff) && index - backoff[attempt] > 0) {
            rewind(index - backoff[attempt]);
        } else {
            fromStart = true;
            rewind(0);
        }
    }
    // Further reading goes on after the delivered frame.
    bool ok = bestIndex >= 0;
    if (ok) {
        out.index = bestIndex;
        convert(best, out);
        lastIndex_ = bestIndex;
    }
    return ok;
}

} // namespace kv
