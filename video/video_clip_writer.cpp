/*
 * Encodes a list of same-size BGR frames into an H.264 clip (MP4 or Matroska) or a VP9 clip (WebM)
 * through FFmpeg, written to a temporary file that SaveFileAtomically puts at the path.
 * SaveVideoClip checks the frame and delay counts, then WriteClip sets up the muxer, encoder,
 * frame buffers and scaler, all held in one EncodingSession, and writes the header. Each frame is
 * padded to even size, converted to YUV 4:2:0 and stamped with a millisecond pts. Packets are
 * drained after every frame and after the final flush, taking their durations from a map shared
 * with the packet callback.
 */
#include "video/video_clip_writer.h"
#include "video/encoding_session.h"

#include "core/errors.h"
#include "core/file_ops.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace kv {

namespace {


void WriteClip(const std::filesystem::path& path, const std::vector<Raster>& frames, const std::vector<int>& delaysMs,
               const VideoClipFormat& format) {
    // Silences FFmpeg's own logging; failures reach the caller only as thrown WriteErrors.
    av_log_set_level(AV_LOG_QUIET);
    // Only WebM uses VP9; MP4 and Matroska both get libx264.
    const bool vp9 = format.container == VideoClipContainer::WebM;
    const char* muxerName = format.container == VideoClipContainer::Mp4    ? "mp4"
                            : format.container == VideoClipContainer::WebM ? "webm"
                                                                           : "matroska";
    // frames.front() is safe here only because SaveVideoClip rejects an empty list.
    const int width = frames.front().width(), height = frames.front().height();
    // Rounds each side up to even, which 4:2:0 chroma needs: 301x200 becomes 302x200, while 300
    // stays 300.
    const int paddedWidth = (width + 1) & ~1, paddedHeight = (height + 1) & ~1;

    EncodingSession s;
    std::map<std::int64_t, std::int64_t> durations; // pts -> shown for, in the encoder's time base
    // Each packet lasts as long as its frame is shown (the muxers take the last frame's from it).
    const auto writePackets = [&] {
        s.writePackets("cannot encode a frame", "cannot write the clip", [&](AVPacket& p) {
            const auto d = durations.find(p.pts);
            if (d != durations.end()) p.duration = d->second;
        });
    };
    int r = avformat_alloc_output_context2(&s.muxer, nullptr, muxerName, path.c_str());
    if (r < 0 || !s.muxer) ThrowFfmpegWrite("cannot create the clip", r);
    const AVCodec* codec = avcodec_find_encoder_by_name(vp9 ? "libvpx-vp9" : "libx264");
    if (!codec) throw WriteError(std::string("the encoder ") + (vp9 ? "libvpx-vp9" : "libx264") + " is not available");
    s.stream = avformat_new_stream(s.muxer, nullptr);
    s.encoder = avcodec_alloc_context3(codec);
    s.packet = av_packet_alloc();
    s.frame = av_frame_alloc();
    s.source = av_frame_alloc();
    if (!s.stream || !s.encoder || !s.packet || !s.frame || !s.source) throw WriteError("out of memory");

    AVCodecContext* c = s.encoder;
    c->width = paddedWidth;
    c->height = paddedHeight;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    // A 1/1000 time base makes every pts and duration below a count of milliseconds.
    c->time_base = AVRational{1, 1000};
    std::int64_t total = 0;
    for (int d : delaysMs) total += d;
    // Only a nominal average rate, since each frame carries its own pts: 10 frames over 2000 ms
    // give 10*1000/2000 = 5 fps. The divisor is at least 1 and the result is clamped to 1..1000,
    // so an all-zero delay list still yields a valid rate.
    c->framerate = AVRational{int(std::clamp<std::int64_t>(std::int64_t(frames.size()) * 1000 / std::max<std::int64_t>(total, 1), 1, 1000)), 1};
    c->thread_count = 0;
    // Limited (16..235) range, the range expected with the BT.601 matrix.
    c->color_range = AVCOL_RANGE_MPEG;
    // The BT.601 matrix, which players and FFmpeg's own conversion take when a file says
    // nothing, is also what the file says; the colours are sRGB's.
    c->colorspace = AVCOL_SPC_SMPTE170M;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_IEC61966_2_1;
    s.stream->time_base = c->time_base;
    // Quality 75 gives CRF 23 for H.264 and 31 for VP9.
    av_opt_set_double(c->priv_data, "crf", ClipCrf(format.quality, vp9), 0);
    if (vp9) {
        // With a zero bit rate, the CRF alone steers libvpx's quality.
        c->bit_rate = 0; // constant quality
        av_opt_set_int(c->priv_data, "row-mt", 1, 0);
        av_opt_set_int(c->priv_data, "deadline", 1 /* good */, 0);
        av_opt_set_int(c->priv_data, "cpu-used", 4, 0);
    } else {
        av_opt_set(c->priv_data, "preset", "medium", 0);
        // Without reordering the muxers take the last frame's duration from its packet
        // (with B-frames the last packet written is not the last frame shown).
        c->max_b_frames = 0;
    }
    // Containers such as MP4 need the codec headers stored once in the stream parameters rather
    // than repeated in the packets.
    if (s.muxer->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    r = avcodec_open2(c, codec, nullptr);
    if (r < 0) ThrowFfmpegWrite("cannot open the encoder", r);
    // Must follow avcodec_open2, since the opened encoder fills in the extradata that is copied
    // here.
    r = avcodec_parameters_from_context(s.stream->codecpar, c);
    if (r < 0) ThrowFfmpegWrite("cannot create the clip", r);

    s.frame->format = c->pix_fmt;
    s.frame->width = paddedWidth;
    s.frame->height = paddedHeight;
    s.source->format = AV_PIX_FMT_BGR24;
    s.source->width = paddedWidth;
    s.source->height = paddedHeight;
    if ((r = av_frame_get_buffer(s.frame, 0)) < 0 || (r = av_frame_get_buffer(s.source, 0)) < 0)
        ThrowFfmpegWrite("out of memory", r);
    s.convert = sws_getContext(paddedWidth, paddedHeight, AV_PIX_FMT_BGR24, paddedWidth, paddedHeight, c->pix_fmt,
                               SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (!s.convert) throw WriteError("cannot convert the frames");

    // The header write below needs the output file already open.
    if ((r = avio_open(&s.muxer->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0) ThrowFfmpegWrite("cannot create the clip", r);
    AVDictionary* options = nullptr;
    // faststart rewrites the MP4 at the trailer so its index comes first.
    if (format.container == VideoClipContainer::Mp4) av_dict_set(&options, "movflags", "+faststart", 0);
    r = avformat_write_header(s.muxer, &options);
    av_dict_free(&options);
    if (r < 0) ThrowFfmpegWrite("cannot create the clip", r);

    std::int64_t pts = 0;
    // Bytes from the unpadded width; a padded extra column is filled by the copy of the last pixel
    // below.
    const std::size_t rowBytes = std::size_t(width) * 3;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Raster& canvas = frames[i];
        // Also rejects any frame that is not 24-bit BGR, with the same message.
        if (canvas.width() != width || canvas.height() != height || canvas.pixelFormat() != PixelFormat::Bgr24)
            throw WriteError("the frames differ in size");
        // The encoder may still hold a reference to the previous buffer, so this gives the frame
        // its own writable data first.
        if ((r = av_frame_make_writable(s.frame)) < 0) ThrowFfmpegWrite("cannot encode a frame", r);
        // The padding repeats the last column and row, which costs the encoder least.
        for (int y = 0; y < paddedHeight; ++y) {
            std::uint8_t* dst = s.source->data[0] + std::ptrdiff_t(y) * s.source->linesize[0];
            // Rows past the last real one repeat row height-1.
            std::memcpy(dst, canvas.scanLine(std::min(y, height - 1)), rowBytes);
            if (paddedWidth > width) std::memcpy(dst + rowBytes, dst + rowBytes - 3, 3);
        }
        sws_scale(s.convert, s.source->data, s.source->linesize, 0, paddedHeight, s.frame->data, s.frame->linesize);
        s.frame->pts = pts;
        // The pts is the sum of the earlier delays: delays 100 and 40 give pts 0 and 100.
        durations[pts] = delaysMs[i];
        pts += delaysMs[i];
        if ((r = avcodec_send_frame(c, s.frame)) < 0) ThrowFfmpegWrite("cannot encode a frame", r);
        writePackets();
    }
    // A null frame starts the flush; AVERROR_EOF only means the encoder was already flushing.
    if ((r = avcodec_send_frame(c, nullptr)) < 0 && r != AVERROR_EOF) ThrowFfmpegWrite("cannot encode a frame", r);
    writePackets();
    // The trailer is written while the file is still open, and closing it afterwards can still
    // report a write error.
    if ((r = av_write_trailer(s.muxer)) < 0) ThrowFfmpegWrite("cannot write the clip", r);
    if ((r = avio_closep(&s.muxer->pb)) < 0) ThrowFfmpegWrite("cannot write the clip", r);
}

} // namespace

// Quality is clamped to 1..100 and mapped linearly, higher quality giving a lower CRF: quality 100
// gives lround(51 - 37.33) = 14 for H.264 and lround(63 - 42.67) = 20 for VP9.
int ClipCrf(int quality, bool vp9) {
    const int q = std::clamp(quality, 1, 100);
    if (vp9) return std::clamp(int(std::lround(63.0 - q * 32.0 / 75.0)), 0, 63);
    return std::clamp(int(std::lround(51.0 - q * 28.0 / 75.0)), 0, 51);
}

void SaveVideoClip(const std::filesystem::path& path, const std::vector<Raster>& frames,
                   const std::vector<int>& delaysMs, const VideoClipFormat& format) {
    // WriteClip reads the first frame's size unchecked, so an empty list must stop here.
    if (frames.empty()) throw WriteError("no frames to write");
    // WriteClip indexes delaysMs by frame index, so the two counts must match.
    if (delaysMs.size() != frames.size()) throw WriteError("one delay per frame is needed");
    SaveFileAtomically(path, [&](const std::filesystem::path& temp) { WriteClip(temp, frames, delaysMs, format); });
}

} // namespace kv
