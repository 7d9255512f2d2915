// Animated WebP reading: the demuxer's view of the container is checked against the
// budget before the animation decoder allocates its canvas.
#include "formats/webp/webp_animation_reader.h"

#include "core/c_object.h"
#include "core/errors.h"
#include "formats/decoder_common.h"

#include <webp/demux.h>

#include <cstring>
#include <memory>
#include <string>

namespace kv {

namespace {

// Reads an animated WebP in two passes over the same bytes. A demuxer first supplies the canvas
// size, loop count and frame count. It also checks every frame rectangle against the canvas and
// sums the frame pixels for the budget check. The demuxer is freed before the animation decoder
// composes each frame into an RGBA canvas, which goes to sink with its duration.
constexpr const char* kFormat = "WebP";

} // namespace

bool LooksLikeWebp(const std::uint8_t* data, std::size_t size) {
    // Bytes 4 to 7 hold the RIFF size and are not checked.
    return size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0;
}

void ReadAnimatedWebp(const std::uint8_t* data, std::size_t size, const AnimationSink& sink) {
    if (!LooksLikeWebp(data, size)) DecodeFail(kFormat, "no RIFF WEBP header");
    const WebPData bytes{data, size};
    AnimationInfo info;
    std::uint64_t framePixels = 0;
    {
        // The demuxer lives only in this block, so its memory is released before the decoder
        // allocates.
        const CObject<WebPDemuxer, WebPDemuxDelete> demux(WebPDemux(&bytes));
        if (!demux) DecodeFail(kFormat, "damaged or cut short");
        info.width = int(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH));
        info.height = int(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT));
        info.loop = int(WebPDemuxGetI(demux.get(), WEBP_FF_LOOP_COUNT));
        info.frames = int(WebPDemuxGetI(demux.get(), WEBP_FF_FRAME_COUNT));
        WebPIterator frame;
        // Frames are numbered from 1; with no frame the loop is skipped and the budget sees zero
        // frame pixels.
        if (WebPDemuxGetFrame(demux.get(), 1, &frame)) {
            do {
                // The sums are 64-bit, so an offset plus a width cannot overflow.
                if (std::int64_t(frame.x_offset) + frame.width > info.width ||
                    std::int64_t(frame.y_offset) + frame.height > info.height)
                    DecodeFail(kFormat, "frame " + std::to_string(frame.frame_num) + " lies outside the canvas");
                framePixels += std::uint64_t(frame.width) * std::uint64_t(frame.height);
            } while (WebPDemuxNextFrame(&frame));
            WebPDemuxReleaseIterator(&frame);
        }
    }
    CheckAnimationBudget(kFormat, info.width, info.height, std::uint64_t(info.frames), framePixels);

    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) DecodeFail(kFormat, "libwebp version mismatch");
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    const CObject<WebPAnimDecoder, WebPAnimDecoderDelete> decoder(WebPAnimDecoderNew(&bytes, &options));
    if (!decoder) DecodeFail(kFormat, "damaged or cut short");
    // start hears the animation header before any frame; either callback may be left empty.
    if (sink.start) sink.start(info);
    // Timestamps are cumulative, so each duration is the difference from the previous one: 100
    // then 250 give 100 and 150.
    int previous = 0;
    for (int n = 1; WebPAnimDecoderHasMoreFrames(decoder.get()); ++n) {
        std::uint8_t* canvas = nullptr;
        int timestamp = 0;
        if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp))
            DecodeFail(kFormat, "frame " + std::to_string(n) + " is damaged");
        if (sink.frame) sink.frame({canvas, timestamp - previous});
        previous = timestamp;
    }
}

} // namespace kv
