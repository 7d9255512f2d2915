// AVI clips through FFmpeg's AVI muxer: the compressors the installed libraries offer
// and a writer that appends 24-bit canvases as one video stream, every frame a key frame.
#pragma once
#include "core/raster.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kv {

constexpr int kMinAviQuality = 1;
constexpr int kMaxAviQuality = 100;
constexpr int kDefaultAviQuality = 75;

// One compressor the user can choose.
struct AviCompressor {
    std::string id;           // short name for the command line: "full", "mjpeg", "ffv1", ...
    std::string name;         // what the choice dialog shows
    bool hasQuality = false;  // takes a quality kMinAviQuality..kMaxAviQuality
    bool lossless = false;    // decodes to the very pixels written
};

// The compressors available with the installed FFmpeg and carried by AVI, detected once:
// first "Full frames (uncompressed)" (24-bit DIB rows), then the encoders found.
const std::vector<AviCompressor>& AviCompressors();
// The compressor with this id, or null.
const AviCompressor* FindAviCompressor(const std::string& id);

struct AviStreamFormat {
    int width = 0;              // frame size of every frame (the first frame's)
    int height = 0;
    int framesPerSecond = 2;    // rate; the scale is 1
    std::string compressor = "full";
    int quality = kDefaultAviQuality; // used when the compressor has a quality setting
};

// Writes one AVI file. The constructor opens `path` for writing (created or truncated);
// a failure raises WriteError "unable to create AVI file". Frames must be written in
// order; finish() completes the index. Dropping the writer without finish() closes the
// file as it is (the caller removes it).
class AviWriter {
public:
    explicit AviWriter(const std::filesystem::path& path);
    ~AviWriter();
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    // Creates the stream and the encoder; once, before the first frame. Raises WriteError
    // for a zero or too large frame size or an encoder that refuses the format.
    void begin(const AviStreamFormat& format);
    // Appends `canvas` (24-bit, the stream's size) as the next frame.
    void writeFrame(const Raster& canvas);
    // Drains the encoder and writes the index.
    void finish();

    // "Full frames" packs rows bottom-up, each padded to ((W * 24 + 31) div 32) * 4 bytes.
    static std::size_t dibStride(int width) { return ((std::size_t(width) * 24 + 31) / 32) * 4; }

private:
    struct State;
    std::unique_ptr<State> s_;
};

} // namespace kv
