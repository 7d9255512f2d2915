// APNG reading: a scan of the chunks, then one libpng decode per frame. libpng's error
// handler jumps back (its own longjmp) and the text becomes a LoadError; C++ objects live
// outside the jump's reach.
#include "formats/apng/apng_reader.h"

#include "core/errors.h"
#include "formats/decoder_common.h"
#include "formats/png/png_memory_input.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

namespace kv {

namespace {

constexpr const char* kFormat = "APNG";
constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Deflate expands at most about 1032 times.
constexpr double kMaxInflateRatio = 1040.0;
constexpr std::size_t kIhdrBytes = 13, kActlBytes = 8, kFctlBytes = 26;

// What is done with a frame's rectangle after it was shown.
enum class Dispose : std::uint8_t { None = 0, Background = 1, Previous = 2 };
// How a frame's pixels meet those below: replacing them, or alpha-composited over them.
enum class Blend : std::uint8_t { Source = 0, Over = 1 };

constexpr std::uint32_t Tag(const char (&s)[5]) {
    return std::uint32_t(std::uint8_t(s[0])) << 24 | std::uint32_t(std::uint8_t(s[1])) << 16 |
           std::uint32_t(std::uint8_t(s[2])) << 8 | std::uint32_t(std::uint8_t(s[3]));
}

struct Span {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

// An fcTL chunk.
struct FrameControl {
    std::uint32_t width = 0, height = 0; // the frame's rectangle
    std::uint32_t x = 0, y = 0;          // its place on the canvas
    std::uint16_t delayNum = 0;          // shown for delayNum / delayDen seconds
    std::uint16_t delayDen = 0;          // 0 stands for 100
    Dispose dispose = Dispose::None;
    Blend blend = Blend::Source;
};

struct StoredFrame {
    FrameControl control;
    std::vector<Span> data;     // the zlib stream in pieces: IDAT data, or fdAT data after the sequence number
    std::uint64_t dataBytes = 0;
};

// The file after the chunk scan.
struct ApngFile {
    Span header;                  // IHDR's 13 bytes
    std::vector<Span> ancillary;  // PLTE and tRNS chunks, whole (length, type, data, CRC): every frame needs them
    std::vector<Span> defaultData; // the IDAT pieces
    bool animated = false;        // an acTL came before the image data
    std::uint32_t plays = 0;      // acTL's play count; 0: for ever
    std::vector<StoredFrame> frames;
};

int ChannelsOf(int colorType) {
    switch (colorType) {
    case 0: return 1; // grey
    case 2: return 3; // RGB
    case 3: return 1; // palette
    case 4: return 2; // grey and alpha
    case 6: return 4; // RGBA
    default: DecodeFail(kFormat, "unknown colour type " + std::to_string(colorType));
    }
}

FrameControl ReadFrameControl(const std::uint8_t* d) {
    FrameControl c;
    c.width = Be32(d + 4);
    c.height = Be32(d + 8);
    c.x = Be32(d + 12);
    c.y = Be32(d + 16);
    c.delayNum = Be16(d + 20);
    c.delayDen = Be16(d + 22);
    if (d[24] > 2) DecodeFail(kFormat, "unknown dispose operation " + std::to_string(d[24]));
    if (d[25] > 1) DecodeFail(kFormat, "unknown blend operation " + std::to_string(d[25]));
    c.dispose = Dispose(d[24]);
    c.blend = Blend(d[25]);
    return c;
}

// Reads the chunk structure. A file cut short ends at its last whole chunk; the frames
// whose data is missing then fail in their decode.
ApngFile ScanChunks(const std::uint8_t* data, std::size_t size) {
    if (!LooksLikePng(data, size)) DecodeFail(kFormat, "no PNG signature");
    ApngFile file;
    std::uint32_t nextSequence = 0;
    auto checkSequence = [&](std::uint32_t sequence) {
        if (sequence != nextSequence)
            DecodeFail(kFormat, "frame chunk sequence number " + std::to_string(sequence) + " where " +
                                    std::to_string(nextSequence) + " was due");
        ++nextSequence;
    };
    bool seenData = false, dataEnded = false;
    bool firstIsDefault = false; // the first frame control came before the image data: the default image is frame 1
    std::uint32_t width = 0, height = 0;
    for (std::size_t at = sizeof kSignature; size - at >= 12;) {
        const std::uint32_t length = Be32(data + at), type = Be32(data + at + 4);
        if (length > 0x7FFFFFFFu) DecodeFail(kFormat, "chunk length out of range");
        if (size - at - 12 < length) break; // cut short
        const std::uint8_t* d = data + at + 8;
        const Span whole{data + at, std::size_t(length) + 12};
        const std::uint32_t crc = std::uint32_t(crc32(crc32(0, nullptr, 0), data + at + 4, uInt(length + 4)));
        at += std::size_t(length) + 12;
        if (crc != Be32(d + length)) DecodeFail(kFormat, "bad CRC in a chunk");
        if (!file.header.data && type != Tag("IHDR")) DecodeFail(kFormat, "the file does not start with IHDR");
        if (type != Tag("IDAT") && seenData) dataEnded = true;
        if (type == Tag("IHDR")) {
            if (file.header.data || length != kIhdrBytes) DecodeFail(kFormat, "bad IHDR chunk");
            file.header = {d, length};
            width = Be32(d);
            height = Be32(d + 4);
            if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
                DecodeFail(kFormat, "invalid canvas size");
        } else if (type == Tag("PLTE") || type == Tag("tRNS")) {
            if (!seenData) file.ancillary.push_back(whole);
        } else if (type == Tag("acTL")) {
            if (length != kActlBytes) DecodeFail(kFormat, "bad acTL chunk");
            if (!seenData && !file.animated) {
                file.animated = true;
                file.plays = Be32(d + 4);
            }
        } else if (type == Tag("fcTL")) {
            if (length != kFctlBytes) DecodeFail(kFormat, "bad fcTL chunk");
            if (!file.animated) continue; // no acTL before the image: a still PNG
            checkSequence(Be32(d));
            const FrameControl c = ReadFrameControl(d);
            const std::string name = "frame " + std::to_string(file.frames.size() + 1);
            if (c.width == 0 || c.height == 0) DecodeFail(kFormat, name + " is empty");
            if (std::uint64_t(c.x) + c.width > width || std::uint64_t(c.y) + c.height > height)
                DecodeFail(kFormat, name + " lies outside the canvas");
            if (!seenData && !file.frames.empty()) DecodeFail(kFormat, "two frame controls before the image data");
            firstIsDefault = firstIsDefault || !seenData;
            if (!seenData && (c.x != 0 || c.y != 0 || c.width != width || c.height != height))
                DecodeFail(kFormat, "the first frame does not fill the canvas");
            file.frames.push_back({c, {}, 0});
        } else if (type == Tag("IDAT")) {
            if (dataEnded) DecodeFail(kFormat, "IDAT chunks apart");
            seenData = true;
            file.defaultData.push_back({d, length});
            // The default image is the first frame when its frame control came before it.
            if (firstIsDefault) {
                file.frames[0].data.push_back({d, length});
                file.frames[0].dataBytes += length;
            }
        } else if (type == Tag("fdAT")) {
            if (!file.animated) continue;
            if (length < 4) DecodeFail(kFormat, "bad fdAT chunk");
            checkSequence(Be32(d));
            if (file.frames.empty() || !seenData) DecodeFail(kFormat, "frame data before its frame control");
            if (firstIsDefault && file.frames.size() == 1) DecodeFail(kFormat, "frame data for the default image");
            StoredFrame& f = file.frames.back();
            f.data.push_back({d + 4, length - 4});
            f.dataBytes += length - 4;
        } else if (type == Tag("IEND")) {
            break;
        }
    }
    if (!file.header.data) DecodeFail(kFormat, "no IHDR chunk");
    if (file.defaultData.empty()) DecodeFail(kFormat, "no image data");
    if (file.frames.empty()) { // a still PNG, or an acTL without frames: the default image
        file.animated = false;
        file.frames.push_back({{width, height, 0, 0, 0, 0, Dispose::None, Blend::Source}, file.defaultData, 0});
        for (const Span& s : file.defaultData) file.frames[0].dataBytes += s.size;
    }
    // A frame whose data never came (the file cut short) is not shown.
    while (!file.frames.empty() && file.frames.back().data.empty()) file.frames.pop_back();
    if (file.frames.empty()) DecodeFail(kFormat, "no frame has image data");
    return file;
}

void PutChunk(std::vector<std::uint8_t>& out, std::uint32_t type, const std::uint8_t* data, std::size_t length) {
    const std::size_t start = out.size();
    for (std::uint32_t v : {std::uint32_t(length), type})
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(v >> shift));
    out.insert(out.end(), data, data + length);
    const std::uint32_t crc = std::uint32_t(crc32(crc32(0, nullptr, 0), out.data() + start + 4, uInt(length + 4)));
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(crc >> shift));
}

// A PNG of the frame alone: the file's header with the frame's size, its palette and
// transparency, the frame's data as IDAT.
std::vector<std::uint8_t> FramePng(const ApngFile& file, const StoredFrame& frame) {
    std::vector<std::uint8_t> png(kSignature, kSignature + sizeof kSignature);
    std::uint8_t header[kIhdrBytes];
    std::memcpy(header, file.header.data, kIhdrBytes);
    for (int i = 0; i < 4; ++i) {
        header[i] = std::uint8_t(frame.control.width >> (24 - 8 * i));
        header[4 + i] = std::uint8_t(frame.control.height >> (24 - 8 * i));
    }
    PutChunk(png, Tag("IHDR"), header, kIhdrBytes);
    for (const Span& s : file.ancillary) png.insert(png.end(), s.data, s.data + s.size);
    for (const Span& s : frame.data) PutChunk(png, Tag("IDAT"), s.data, s.size);
    PutChunk(png, Tag("IEND"), nullptr, 0);
    return png;
}

struct DecodeJob {
    PngMemoryInput input{.truncated = "Not enough image data"}; // the frame's PNG
    std::uint8_t* rgba = nullptr;           // width x height x 4 bytes
    std::vector<std::uint8_t*>* rows = nullptr;
    png_uint_32 width = 0, height = 0;
};

// Decodes the frame's PNG into 8-bit RGBA; false with job.input.message on libpng's error.
bool DecodeRgba(DecodeJob& job) {
    char* message = job.input.message;
    png_structp png = CreatePngReader(job.input);
    if (!png) {
        std::snprintf(message, sizeof job.input.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        if (!message[0]) std::snprintf(message, sizeof job.input.message, "out of memory");
        return false;
    }
    png_set_user_limits(png, job.width, job.height);
    png_read_info(png, info);
    const int colorType = png_get_color_type(png, info), depth = png_get_bit_depth(png, info);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (transparency) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (!transparency && !(colorType & PNG_COLOR_MASK_ALPHA)) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t(job.width) * 4) png_error(png, "unexpected row layout");
    png_read_image(png, job.rows->data());
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Lays `src` (the frame's RGBA rectangle) on the canvas.
void BlendFrame(const FrameControl& c, const std::uint8_t* src, std::vector<std::uint8_t>& canvas, int canvasWidth) {
    for (std::uint32_t y = 0; y < c.height; ++y) {
        const std::uint8_t* s = src + std::size_t(y) * c.width * 4;
        std::uint8_t* d = canvas.data() + ((std::size_t(c.y) + y) * std::size_t(canvasWidth) + c.x) * 4;
        if (c.blend == Blend::Source) {
            std::memcpy(d, s, std::size_t(c.width) * 4);
            continue;
        }
        for (std::uint32_t x = 0; x < c.width; ++x, s += 4, d += 4) {
            const unsigned a = s[3];
            if (a == 255) {
                std::memcpy(d, s, 4);
            } else if (a != 0) {
                // Non-premultiplied "over": out = (s*a + d*da*(1-a)) / outA.
                const unsigned da = d[3] * (255 - a); // scaled by 255
                const unsigned outA255 = a * 255 + da;
                for (int k = 0; k < 3; ++k) d[k] = std::uint8_t((s[k] * a * 255 + d[k] * da + outA255 / 2) / outA255);
                d[3] = std::uint8_t((outA255 + 127) / 255);
            }
        }
    }
}

void ClearRect(const FrameControl& c, std::vector<std::uint8_t>& canvas, int canvasWidth) {
    for (std::uint32_t y = 0; y < c.height; ++y)
        std::memset(canvas.data() + ((std::size_t(c.y) + y) * std::size_t(canvasWidth) + c.x) * 4, 0,
                    std::size_t(c.width) * 4);
}

// Copies the rectangle out of the canvas (`toCanvas` false) or back into it.
void CopyRect(const FrameControl& c, std::vector<std::uint8_t>& canvas, int canvasWidth, std::vector<std::uint8_t>& saved,
              bool toCanvas) {
    const std::size_t rowBytes = std::size_t(c.width) * 4;
    saved.resize(rowBytes * c.height);
    for (std::uint32_t y = 0; y < c.height; ++y) {
        std::uint8_t* d = canvas.data() + ((std::size_t(c.y) + y) * std::size_t(canvasWidth) + c.x) * 4;
        if (toCanvas) std::memcpy(d, saved.data() + y * rowBytes, rowBytes);
        else std::memcpy(saved.data() + y * rowBytes, d, rowBytes);
    }
}

int DelayMs(const FrameControl& c) {
    const unsigned den = c.delayDen == 0 ? 100 : c.delayDen;
    return int((std::uint64_t(c.delayNum) * 1000 + den / 2) / den);
}

} // namespace

bool LooksLikePng(const std::uint8_t* data, std::size_t size) {
    return size >= sizeof kSignature && std::memcmp(data, kSignature, sizeof kSignature) == 0;
}

void ReadApng(const std::uint8_t* data, std::size_t size, const AnimationSink& sink) {
    const ApngFile file = ScanChunks(data, size);
    const int width = int(Be32(file.header.data)), height = int(Be32(file.header.data + 4));
    const int bitsPerPixel = file.header.data[8] * ChannelsOf(file.header.data[9]);
    std::uint64_t framePixels = 0;
    for (const StoredFrame& f : file.frames) framePixels += std::uint64_t(f.control.width) * f.control.height;
    CheckAnimationBudget(kFormat, width, height, file.frames.size(), framePixels);
    for (std::size_t i = 0; i < file.frames.size(); ++i) {
        const StoredFrame& f = file.frames[i];
        const double bytes = double(f.control.width) * f.control.height * bitsPerPixel / 8.0;
        if (bytes > double(f.dataBytes) * kMaxInflateRatio + 64.0)
            DecodeFail(kFormat, "frame " + std::to_string(i + 1) + " is larger than its data can hold");
    }
    if (sink.start) sink.start({width, height, int(file.frames.size()), int(std::min<std::uint32_t>(file.plays, 1u << 30))});

    std::vector<std::uint8_t> canvas(std::size_t(width) * std::size_t(height) * 4, 0); // transparent black
    std::vector<std::uint8_t> pixels, saved;
    std::vector<std::uint8_t*> rows;
    for (std::size_t i = 0; i < file.frames.size(); ++i) {
        const StoredFrame& f = file.frames[i];
        const std::vector<std::uint8_t> png = FramePng(file, f);
        pixels.resize(std::size_t(f.control.width) * f.control.height * 4);
        rows.resize(f.control.height);
        for (std::uint32_t y = 0; y < f.control.height; ++y) rows[y] = pixels.data() + std::size_t(y) * f.control.width * 4;
        DecodeJob job;
        job.input.data = png.data();
        job.input.size = png.size();
        job.rgba = pixels.data();
        job.rows = &rows;
        job.width = f.control.width;
        job.height = f.control.height;
        if (!DecodeRgba(job)) DecodeFail(kFormat, "frame " + std::to_string(i + 1) + ": " + job.input.message);
        // The first frame cannot go back to what was before it: the canvas is cleared instead.
        const Dispose dispose = i == 0 && f.control.dispose == Dispose::Previous ? Dispose::Background : f.control.dispose;
        if (dispose == Dispose::Previous) CopyRect(f.control, canvas, width, saved, false);
        BlendFrame(f.control, pixels.data(), canvas, width);
        if (sink.frame) sink.frame({canvas.data(), DelayMs(f.control)});
        if (dispose == Dispose::Background) ClearRect(f.control, canvas, width);
        if (dispose == Dispose::Previous) CopyRect(f.control, canvas, width, saved, true);
    }
}

} // namespace kv
