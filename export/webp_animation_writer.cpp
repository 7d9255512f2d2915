/*
 * Encodes a clip into a whole animated WebP file held in memory. The first frame's size sets the
 * canvas, and the save options fill both the animation encoder's options and a per-frame config.
 * Each frame is imported from BGR rows into a WebPPicture and added at a running timestamp. A
 * final null frame closes the sequence before the encoder assembles the bytes. Every failure
 * throws WriteError, and Picture frees its WebPPicture on each exit path, including throws.
 */
#include "export/webp_animation_writer.h"

#include "core/c_object.h"
#include "core/errors.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <memory>
#include <string>

namespace kv {

namespace {

// Owns a WebPPicture for its scope; copying is deleted so the buffer is freed exactly once.
struct Picture {
    WebPPicture p;
    Picture() { WebPPictureInit(&p); }
    ~Picture() { WebPPictureFree(&p); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
};

// The encoder's own message is appended only when an encoder is given and its message is
// non-empty.
[[noreturn]] void ThrowWebp(WebPAnimEncoder* encoder, const std::string& what) {
    const char* detail = encoder ? WebPAnimEncoderGetError(encoder) : nullptr;
    throw WriteError("WebP: " + what + (detail && *detail ? std::string(": ") + detail : std::string()));
}

} // namespace

std::vector<std::uint8_t> EncodeAnimatedWebp(const AnimationClip& clip, const AnimationSaveOptions& options) {
    if (clip.frames.empty()) throw WriteError("WebP: no frames to write");
    // Every frame is imported with these dimensions.
    const int width = clip.frames.front().width(), height = clip.frames.front().height();
    if (width > WEBP_MAX_DIMENSION || height > WEBP_MAX_DIMENSION)
        throw WriteError("WebP: frames are at most 16383x16383");
    WebPAnimEncoderOptions encoderOptions;
    if (!WebPAnimEncoderOptionsInit(&encoderOptions)) throw WriteError("WebP: libwebp version mismatch");
    encoderOptions.anim_params.loop_count = options.loop;
    encoderOptions.anim_params.bgcolor = 0xFFFFFFFF;
    encoderOptions.minimize_size = options.smallest ? 1 : 0;
    // Mixed lossy and lossless frames are allowed only in the smallest-size mode, and only when
    // lossless is not requested.
    encoderOptions.allow_mixed = options.smallest && !options.lossless ? 1 : 0;
    const CObject<WebPAnimEncoder, WebPAnimEncoderDelete> encoder(WebPAnimEncoderNew(width, height, &encoderOptions));
    if (!encoder) throw WriteError("WebP: cannot create the animation encoder");

    WebPConfig config;
    if (!WebPConfigInit(&config)) throw WriteError("WebP: libwebp version mismatch");
    config.lossless = options.lossless ? 1 : 0;
    config.quality = float(options.quality);
    // Method 6 is libwebp's slowest and most compact effort level; 4 is its usual middle ground.
    config.method = options.smallest ? 6 : 4;
    if (!WebPValidateConfig(&config)) throw WriteError("WebP: invalid settings");

    // Timestamps are in milliseconds and accumulate the delays. Delays of 100 and 50 place the
    // frames at 0 and 100 and the end at 150.
    int timestamp = 0;
    for (std::size_t i = 0; i < clip.frames.size(); ++i) {
        const Raster& frame = clip.frames[i];
        Picture picture;
        picture.p.use_argb = 1;
        picture.p.width = width;
        picture.p.height = height;
        // ImportBGR reads 3-byte pixels at the frame's row stride; use_argb is set first so the
        // picture is filled as ARGB.
        if (!WebPPictureImportBGR(&picture.p, frame.bits(), int(frame.rowStride())))
            ThrowWebp(nullptr, "out of memory");
        if (!WebPAnimEncoderAdd(encoder.get(), &picture.p, timestamp, &config))
            ThrowWebp(encoder.get(), "frame " + std::to_string(i + 1));
        timestamp += clip.delaysMs[i];
    }
    // A null frame at the final timestamp ends the sequence and gives the last frame its duration.
    if (!WebPAnimEncoderAdd(encoder.get(), nullptr, timestamp, nullptr)) ThrowWebp(encoder.get(), "last frame");
    WebPData data;
    WebPDataInit(&data);
    if (!WebPAnimEncoderAssemble(encoder.get(), &data)) ThrowWebp(encoder.get(), "assembling");
    // The bytes are copied out before WebPDataClear releases libwebp's buffer.
    std::vector<std::uint8_t> bytes(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    return bytes;
}

} // namespace kv
