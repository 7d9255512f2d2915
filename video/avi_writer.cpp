// The AVI writer on libavformat's AVI muxer and libavcodec's encoders. "Full frames"
// bypasses the encoders: its packets are the DIB rows themselves.
#include "video/avi_writer.h"
#include "video/encoding_session.h"

#include "core/errors.h"
#include "core/limits.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace kv {

namespace {

const char* const kCreateFailed = "unable to create AVI file";
// Both begin and the frame size fields cap each dimension at 10000 pixels.
constexpr int kMaxAviDimension = 10000; // the frame size fields' own limit

// What a compressor is made of inside FFmpeg.
struct CompressorRecipe {
    const char* id;
    const char* name;
    const char* encoder;       // libavcodec encoder name; null: packed DIB rows
    AVPixelFormat pixelFormat; // what the encoder gets
    // 4:2:0 halves the chroma in both directions, so an odd dimension switches to the 4:4:4 or
    // packed alternative.
    AVPixelFormat oddSizeFormat; // used instead when width or height is odd (4:2:0 needs even sizes)
    // QScale sets a fixed quantiser on the codec context. Crf sets the encoder's crf option. None
    // ignores the quality value.
    enum class Quality { None, QScale, Crf } quality;
    bool lossless;
};

// AviCompressors keeps this order, skipping entries whose encoder is not usable.
const CompressorRecipe kRecipes[] = {
    {"full", "Full frames (uncompressed)", nullptr, AV_PIX_FMT_BGR24, AV_PIX_FMT_BGR24, CompressorRecipe::Quality::None, true},
    {"mjpeg", "Motion JPEG", "mjpeg", AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUVJ444P, CompressorRecipe::Quality::QScale, false},
    {"mpeg4", "MPEG-4 Part 2", "mpeg4", AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV420P, CompressorRecipe::Quality::QScale, false},
    {"h264", "H.264", "libx264", AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV444P, CompressorRecipe::Quality::Crf, false},
    {"ffv1", "FFV1 (lossless)", "ffv1", AV_PIX_FMT_BGR0, AV_PIX_FMT_BGR0, CompressorRecipe::Quality::None, true},
    {"huffyuv", "HuffYUV (lossless)", "huffyuv", AV_PIX_FMT_RGB24, AV_PIX_FMT_RGB24, CompressorRecipe::Quality::None, true},
    {"utvideo", "Ut Video (lossless)", "utvideo", AV_PIX_FMT_GBRP, AV_PIX_FMT_GBRP, CompressorRecipe::Quality::None, true},
};

const CompressorRecipe* FindRecipe(const std::string& id) {
    for (const CompressorRecipe& r : kRecipes)
        if (id == r.id) return &r;
    return nullptr;
}

// An encoder that lists no pixel formats is treated as taking any format.
bool EncoderTakes(const AVCodec* codec, AVPixelFormat format) {
    if (!codec->pix_fmts) return true;
    for (const AVPixelFormat* p = codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p)
        if (*p == format) return true;
    return false;
}


} // namespace

// Built once, with call_once guarding the first call across threads. The full-frames entry is
// always listed. An encoder entry is listed only when the encoder exists, the AVI muxer accepts
// its codec and it takes both of its pixel formats.
const std::vector<AviCompressor>& AviCompressors() {
    static std::vector<AviCompressor> list;
    static std::once_flag once;
    std::call_once(once, [] {
        const AVOutputFormat* avi = av_guess_format("avi", nullptr, nullptr);
        for (const CompressorRecipe& r : kRecipes) {
            if (r.encoder) {
                const AVCodec* codec = avcodec_find_encoder_by_name(r.encoder);
                // avformat_query_codec returns 1 only for a codec the muxer supports; 0 and errors
                // both exclude it.
                if (!codec || !avi || avformat_query_codec(avi, codec->id, FF_COMPLIANCE_NORMAL) != 1) continue;
                if (!EncoderTakes(codec, r.pixelFormat) || !EncoderTakes(codec, r.oddSizeFormat)) continue;
            }
            list.push_back({r.id, r.name, r.quality != CompressorRecipe::Quality::None, r.lossless});
        }
    });
    return list;
}

// Searches the filtered list, so a recipe whose encoder is missing at run time is not found.
const AviCompressor* FindAviCompressor(const std::string& id) {
    for (const AviCompressor& c : AviCompressors())
        if (c.id == id) return &c;
    return nullptr;
}

// Muxer, encoder and conversion state of one file.
struct AviWriter::State : EncodingSession {
    std::vector<std::uint8_t> dib;      // "Full frames": one packed frame
    int width = 0, height = 0;
    // Counts frames in the stream's time base of 1/fps, so it serves directly as pts.
    std::int64_t next = 0;              // sample number of the next frame

    void writePackets() { EncodingSession::writePackets("Cannot encode AVI frame", "Cannot write AVI file"); }
};

AviWriter::AviWriter(const std::filesystem::path& path) : s_(std::make_unique<State>()) {
    // Silences all FFmpeg logging for the whole process, not only for this file.
    av_log_set_level(AV_LOG_QUIET);
    if (avformat_alloc_output_context2(&s_->muxer, nullptr, "avi", path.c_str()) < 0 || !s_->muxer)
        throw WriteError(kCreateFailed);
    if (avio_open(&s_->muxer->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) throw WriteError(kCreateFailed);
    s_->packet = av_packet_alloc();
    if (!s_->packet) throw WriteError(kCreateFailed);
}

AviWriter::~AviWriter() = default;

// Must run exactly once, before writeFrame and finish. A second call throws because the stream
// already exists.
void AviWriter::begin(const AviStreamFormat& format) {
    State& s = *s_;
    if (s.stream) throw WriteError("Cannot write AVI file: the stream exists already");
    const CompressorRecipe* recipe = FindRecipe(format.compressor);
    if (!recipe || !FindAviCompressor(format.compressor))
        throw WriteError("The compressor \"" + format.compressor + "\" is not available");
    if (format.width <= 0 || format.height <= 0 || format.width > kMaxAviDimension || format.height > kMaxAviDimension)
        throw WriteError("Cannot write AVI file: the frame size " + std::to_string(format.width) + "x" +
                         std::to_string(format.height) + " is outside 1...10000");
    if (format.framesPerSecond <= 0) throw WriteError("Cannot write AVI file: no frame rate");
    s.width = format.width;
    s.height = format.height;
    const AVRational timeBase{1, format.framesPerSecond};

    s.stream = avformat_new_stream(s.muxer, nullptr);
    if (!s.stream) throw WriteError(kCreateFailed);
    s.stream->time_base = timeBase;
    s.stream->avg_frame_rate = s.stream->r_frame_rate = AVRational{format.framesPerSecond, 1};

    if (!recipe->encoder) {
        // The packed DIB: bottom-up 24-bit rows padded to 32 bits, no compression.
        AVCodecParameters* par = s.stream->codecpar;
        par->codec_type = AVMEDIA_TYPE_VIDEO;
        par->codec_id = AV_CODEC_ID_RAWVIDEO;
        par->codec_tag = 0;
        par->format = AV_PIX_FMT_BGR24;
        par->bits_per_coded_sample = 24;
        par->width = s.width;
        par->height = s.height;
        // The packed frame is one stride per row times the height; CheckedMul guards the product.
        s.dib.resize(CheckedMul(dibStride(s.width), std::uint64_t(s.height)));
    } else {
        const AVCodec* codec = avcodec_find_encoder_by_name(recipe->encoder);
        if (!codec) throw WriteError("The compressor \"" + format.compressor + "\" is not available");
        s.encoder = avcodec_alloc_context3(codec);
        if (!s.encoder) throw WriteError(kCreateFailed);
        AVCodecContext* c = s.encoder;
        // The bitwise OR sets the low bit if either dimension is odd: 641 x 480 is odd, so H.264
        // gets YUV444P.
        const bool odd = (s.width | s.height) & 1;
        c->pix_fmt = odd ? recipe->oddSizeFormat : recipe->pixelFormat;
        c->width = s.width;
        c->height = s.height;
        c->time_base = timeBase;
        c->framerate = AVRational{format.framesPerSecond, 1};
        c->gop_size = 1; // every frame a key frame
        c->max_b_frames = 0;
        c->thread_count = 0; // one per core, for the encoders that slice or pipeline
        if (c->pix_fmt == AV_PIX_FMT_YUVJ420P || c->pix_fmt == AV_PIX_FMT_YUVJ444P) c->color_range = AVCOL_RANGE_JPEG;
        const int quality = std::clamp(format.quality, kMinAviQuality, kMaxAviQuality);
        if (recipe->quality == CompressorRecipe::Quality::QScale) {
            // 100 gives the finest quantiser (2), 1 the coarsest (31).
            const int qscale = int(std::lround(31.0 - (quality - 1) * 29.0 / 99.0));
            c->flags |= AV_CODEC_FLAG_QSCALE;
            c->global_quality = FF_QP2LAMBDA * qscale;
        } else if (recipe->quality == CompressorRecipe::Quality::Crf) {
            // 100 is lossless-near (CRF 0), 1 the coarsest (CRF 51).
            av_opt_set_double(c->priv_data, "crf", (100 - quality) * 51.0 / 99.0, 0);
            av_opt_set(c->priv_data, "preset", "veryfast", 0);
        }
        // Containers that need global headers get the codec's extradata in the stream header
        // instead of in each packet.
        if (s.muxer->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        int r = avcodec_open2(c, codec, nullptr);
        if (r < 0) ThrowFfmpegWrite("Cannot open the AVI compressor", r);
        r = avcodec_parameters_from_context(s.stream->codecpar, c);
        if (r < 0) ThrowFfmpegWrite(kCreateFailed, r);
        // One frame is allocated here and reused by every writeFrame call.
        s.frame = av_frame_alloc();
        if (!s.frame) throw WriteError(kCreateFailed);
        s.frame->format = c->pix_fmt;
        s.frame->width = s.width;
        s.frame->height = s.height;
        s.frame->color_range = c->color_range;
        r = av_frame_get_buffer(s.frame, 0);
        if (r < 0) ThrowFfmpegWrite(kCreateFailed, r);
        // No scaling, only conversion: the RGB targets take exact unscaled paths, and the
        // YUV ones the library's fast paths (as the ffmpeg tool uses them).
        // The converter's vector loads may read a little past a row's end: it reads from a
        // buffer of FFmpeg's own, padded for that, rather than from the canvas.
        s.source = av_frame_alloc();
        if (!s.source) throw WriteError(kCreateFailed);
        s.source->format = AV_PIX_FMT_BGR24;
        s.source->width = s.width;
        s.source->height = s.height;
        r = av_frame_get_buffer(s.source, 0);
        if (r < 0) ThrowFfmpegWrite(kCreateFailed, r);
        // Source and destination sizes are equal, so the bicubic flag never causes a resize.
        s.convert = sws_getContext(s.width, s.height, AV_PIX_FMT_BGR24, s.width, s.height, c->pix_fmt, SWS_BICUBIC,
                                   nullptr, nullptr, nullptr);
        if (!s.convert) throw WriteError(kCreateFailed);
        if (c->color_range == AVCOL_RANGE_JPEG) {
            // Full-range luma for JPEG, the standard range for the others.
            int* inv = nullptr; int* table = nullptr; int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
            // Both ranges are set to full, keeping the tables and adjustments the converter
            // reported. If the query fails, the converter keeps its defaults.
            if (sws_getColorspaceDetails(s.convert, &inv, &srcRange, &table, &dstRange, &brightness, &contrast,
                                         &saturation) >= 0)
                sws_setColorspaceDetails(s.convert, inv, 1, table, 1, brightness, contrast, saturation);
        }
    }
    // The bitmap header then carries a positive height: rows stored bottom-up, as DIBs are.
    AVDictionary* options = nullptr;
    if (!recipe->encoder) av_dict_set(&options, "flipped_raw_rgb", "1", 0);
    // The dictionary is freed whether or not the header was written.
    const int r = avformat_write_header(s.muxer, &options);
    av_dict_free(&options);
    if (r < 0) ThrowFfmpegWrite(kCreateFailed, r);
}

void AviWriter::writeFrame(const Raster& canvas) {
    State& s = *s_;
    if (!s.stream) throw WriteError("Cannot write AVI file: no stream");
    if (canvas.pixelFormat() != PixelFormat::Bgr24 || canvas.width() != s.width || canvas.height() != s.height)
        throw WriteError("Cannot write AVI file: a frame of " + std::to_string(canvas.width()) + "x" +
                         std::to_string(canvas.height()) + " in a stream of " + std::to_string(s.width) + "x" +
                         std::to_string(s.height));
    if (!s.encoder) {
        const std::size_t stride = dibStride(s.width);
        const std::size_t rowBytes = std::size_t(s.width) * 3;
        for (int y = 0; y < s.height; ++y) {
            // DIB rows are stored bottom-up: canvas row y goes to row height - 1 - y. For height
            // 3, row 0 lands at 2 * stride.
            std::uint8_t* dst = s.dib.data() + std::size_t(s.height - 1 - y) * stride;
            std::memcpy(dst, canvas.scanLine(y), rowBytes);
            // The padding between rowBytes and the stride is zeroed, so no stale bytes reach the
            // file.
            std::memset(dst + rowBytes, 0, stride - rowBytes);
        }
        // The packet borrows the dib buffer only for this one write. It is detached right after,
        // so it never points into dib later.
        s.packet->data = s.dib.data();
        s.packet->size = int(s.dib.size());
        // One frame lasts one tick of 1/fps, and every raw frame is a key frame.
        s.packet->pts = s.packet->dts = s.next;
        s.packet->duration = 1;
        s.packet->flags = AV_PKT_FLAG_KEY;
        s.packet->stream_index = s.stream->index;
        const int r = av_write_frame(s.muxer, s.packet);
        s.packet->data = nullptr;
        s.packet->size = 0;
        if (r < 0) ThrowFfmpegWrite("Cannot write AVI file", r);
        ++s.next;
        return;
    }
    // The encoder may still reference the frame's buffers from the previous send, so they must be
    // made writable before they are overwritten.
    int r = av_frame_make_writable(s.frame);
    if (r < 0) ThrowFfmpegWrite("Cannot encode AVI frame", r);
    const std::size_t rowBytes = std::size_t(s.width) * 3;
    for (int y = 0; y < s.height; ++y)
        std::memcpy(s.source->data[0] + std::ptrdiff_t(y) * s.source->linesize[0], canvas.scanLine(y), rowBytes);
    sws_scale(s.convert, s.source->data, s.source->linesize, 0, s.height, s.frame->data, s.frame->linesize);
    s.frame->pts = s.next++;
    // Forces an intra frame on every call, matching the gop size of 1 set in begin.
    s.frame->pict_type = AV_PICTURE_TYPE_I;
    s.frame->key_frame = 1;
    s.frame->quality = s.encoder->global_quality;
    r = avcodec_send_frame(s.encoder, s.frame);
    if (r < 0) ThrowFfmpegWrite("Cannot encode AVI frame", r);
    s.writePackets();
}

// Needs begin first. Sending a null frame drains the encoder; AVERROR_EOF means it was already
// drained and is not an error.
void AviWriter::finish() {
    State& s = *s_;
    if (!s.stream) throw WriteError("Cannot write AVI file: no stream");
    if (s.encoder) {
        const int r = avcodec_send_frame(s.encoder, nullptr);
        if (r < 0 && r != AVERROR_EOF) ThrowFfmpegWrite("Cannot encode AVI frame", r);
        s.writePackets();
    }
    int r = av_write_trailer(s.muxer);
    if (r < 0) ThrowFfmpegWrite("Cannot write AVI file", r);
    // Closes the file and clears muxer->pb, so the output is complete only after this succeeds.
    r = avio_closep(&s.muxer->pb);
    if (r < 0) ThrowFfmpegWrite("Cannot write AVI file", r);
}

} // namespace kv
