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

// An index of every picture (not only the key frames) that holds another number of
// entries than the stream's frame count: a picture was dropped (an AVI whose header counts
// a frame its index skips), so its times leave a gap that index x duration per frame
// would number as a frame.
bool IndexDisagrees(AVStream* st, std::int64_t frameCount) {
    const int entries = avformat_index_get_entries_count(st);
    if (entries <= 0 || entries == frameCount) return false;
    for (int i = 0; i < entries; ++i)
        if (const AVIndexEntry* e = avformat_index_get_entry(st, i); e && !(e->flags & AVINDEX_KEYFRAME)) return true;
    return false; // key frames only (seek points): says nothing about the count
}

} // namespace

[[noreturn]] void ThrowAv(int averror) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(averror, text, sizeof text);
    throw BackendError(averror, text);
}

VideoDecoder::VideoDecoder(const std::filesystem::path& path, bool withSound, bool threaded) {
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
        format_.imageSize = ImageBytes(format_.width, format_.height, 24);

        if (st->nb_frames > 0) frameCount_ = st->nb_frames;

        video_ = OpenDecoder(st, threaded);
        int a = av_find_best_stream(fmt_, AVMEDIA_TYPE_AUDIO, -1, videoIndex_, nullptr, 0);
        if (a >= 0 && withSound) {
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
        if (frameCount_ <= 0) {
            frameCount_ = countFrames();
        } else {
            // A constant frame rate makes duration x rate the frame count; when it is not,
            // index x duration per frame lands on the wrong frames.
            double seconds = -1;
            if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
                seconds = double(st->duration) * av_q2d(timeBase_);
            else if (fmt_->duration != AV_NOPTS_VALUE && fmt_->duration > 0)
                seconds = double(fmt_->duration) / AV_TIME_BASE;
            if (seconds < 0 || std::llround(seconds * av_q2d(frameRate_)) != frameCount_ || IndexDisagrees(st, frameCount_))
                BuildTimeTable();
        }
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
        if (packet_->stream_index == videoIndex_) {
            ++packets;
            if (packet_->pts == AV_NOPTS_VALUE) untimedPictures_ = true;
        }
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

void VideoDecoder::BuildTimeTable() {
    rewind(0);
    std::vector<std::int64_t> times;
    bool complete = true;
    while (av_read_frame(fmt_, packet_) >= 0) {
        if (packet_->stream_index == videoIndex_) {
            if (packet_->pts == AV_NOPTS_VALUE) complete = false;
            else times.push_back(packet_->pts);
        }
        av_packet_unref(packet_);
    }
    if (!complete || times.empty()) return; // no time for some pictures: keep the frame-rate arithmetic
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    // Frames decoded before the first one shown (cut off by an edit list) have no index.
    times.erase(times.begin(), std::lower_bound(times.begin(), times.end(), startPts_));
    if (times.empty()) return;
    frameTimes_ = std::move(times);
    frameCount_ = std::int64_t(frameTimes_.size());
}

void VideoDecoder::release() {
    sws_freeContext(sws_);
    sws_ = nullptr;
    av_frame_free(&convertFrame_);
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
    if (!frameTimes_.empty()) {
        // The last frame starting at or before ts (times before the first count as -1).
        auto it = std::upper_bound(frameTimes_.begin(), frameTimes_.end(), ts);
        return std::int64_t(it - frameTimes_.begin()) - 1;
    }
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
    // The same scaler settings as the ffmpeg tool's automatic conversion, so a frame here
    // is the frame it decodes: bicubic flags, colour matrix and range from the frame.
    sws_ = sws_getCachedContext(sws_, frame->width, frame->height, AVPixelFormat(frame->format),
                                format_.width, format_.height, AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr,
                                nullptr, nullptr);
    out.Bgr.assign(format_.imageSize, 0);
    if (!sws_) return; // an unconvertible picture shows black rather than stopping playback
    {
        int* inv = nullptr;
        int* table = nullptr;
        int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
        if (sws_getColorspaceDetails(sws_, &inv, &srcRange, &table, &dstRange, &brightness, &contrast,
                                     &saturation) >= 0) {
            const int* coefficients = sws_getCoefficients(frame->colorspace);
            const int fullRange = frame->color_range == AVCOL_RANGE_JPEG ? 1 : srcRange;
            sws_setColorspaceDetails(sws_, coefficients, fullRange, table, dstRange, brightness, contrast,
                                     saturation);
        }
    }
    // The scaler's vector code writes whole blocks of pixels: a row of the exact width
    // (or one padded only to 4 bytes) lets it run past the last row or drop the last
    // columns. It writes into a frame laid out as libav allocates them, and the rows are
    // then copied into the 4-byte-aligned layout.
    if (!convertFrame_ || convertFrame_->width != format_.width || convertFrame_->height != format_.height) {
        av_frame_free(&convertFrame_);
        convertFrame_ = av_frame_alloc();
        if (!convertFrame_) ThrowAv(AVERROR(ENOMEM));
        convertFrame_->format = AV_PIX_FMT_BGR24;
        convertFrame_->width = format_.width;
        convertFrame_->height = format_.height;
        if (int r = av_frame_get_buffer(convertFrame_, 0); r < 0) {
            av_frame_free(&convertFrame_);
            ThrowAv(r);
        }
    }
    if (sws_scale(sws_, frame->data, frame->linesize, 0, frame->height, convertFrame_->data,
                  convertFrame_->linesize) <= 0)
        return;
    const std::size_t stride = rowStride(format_.width, 24);
    const std::size_t rowBytes = std::size_t(format_.width) * 3;
    for (int y = 0; y < format_.height; ++y)
        std::memcpy(out.Bgr.data() + std::size_t(y) * stride,
                    convertFrame_->data[0] + std::size_t(y) * std::size_t(convertFrame_->linesize[0]), rowBytes);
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
    if (!frameTimes_.empty() && index >= 0)
        ts = frameTimes_[std::size_t(std::min<std::int64_t>(index, std::int64_t(frameTimes_.size()) - 1))];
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
    // Pictures without times of their own (MPEG program streams) get them from their
    // neighbours, which after a seek into the stream come out one picture off; only
    // decoding from the start numbers them as FFmpeg does.
    bool fromStart = index == 0 || untimedPictures_;
    rewind(fromStart ? 0 : index);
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

std::int64_t VideoDecoder::readRange(std::int64_t from, std::int64_t to, std::int64_t every, const RangeSink& take) {
    if (from < 0 || to < from || every < 1) return 0;
    DecodedFrame out;
    if (!seekExact(from, out)) return 0;
    // The frame shown at n: `out` when `converted`, else `held` (decoded, not yet converted).
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> holder(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
    AVFrame* held = holder.get();
    if (!held) ThrowAv(AVERROR(ENOMEM));
    std::int64_t heldIndex = out.index;
    bool converted = true;
    std::int64_t n = from, handed = 0;
    auto hand = [&] {
        if (!converted) {
            convert(held, out);
            out.index = heldIndex;
            converted = true;
        }
        ++handed;
        return take(n, out);
    };
    auto advance = [&] { // false past `to`; never overflows
        if (to - n < every) return false;
        n += every;
        return true;
    };
    struct SkipReset {
        AVCodecContext* c;
        ~SkipReset() { c->skip_frame = AVDISCARD_DEFAULT; }
    } reset{video_};
    for (;;) {
        std::int64_t idx;
        if (!nextIndexed(frame_, idx, false)) {
            // The end: the last frame there is stands for every number left.
            do {
                if (!hand()) return handed;
            } while (advance());
            return handed;
        }
        if (idx > n) {
            // `held` is shown from n up to the frame before this one.
            bool more = true;
            while (more && n < idx) {
                if (!hand()) {
                    av_frame_unref(frame_);
                    return handed;
                }
                more = advance();
            }
            if (!more) {
                av_frame_unref(frame_);
                return handed;
            }
        }
        av_frame_unref(held);
        av_frame_move_ref(held, frame_);
        heldIndex = idx;
        converted = false;
        // Pictures nobody refers to are not decoded while far before the next frame wanted.
        video_->skip_frame = idx < n - kSkipMargin ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
    }
}

} // namespace kv
