// Import of GIF, animated WebP and APNG files: the readers of formats/ hand over shown
// canvases, each written as a frame file as it comes.
#include "composer/animation_import.h"

#include "composer/gif_import.h"
#include "core/errors.h"
#include "core/limits.h"
#include "core/workspace.h"
#include "formats/apng/apng_reader.h"
#include "formats/webp/webp_animation_reader.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

namespace kv {

namespace {

// The whole file, refused past what a picture's pixels may take.
std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path) {
    // Measures the size by seeking to the end and then reads back from 0. A negative tellg means
    // the size is unknown and throws.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw LoadError("Cannot open file " + path.string());
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) throw LoadError("Cannot read file " + path.string());
    // The limit is checked before allocating, so an oversized file is never loaded; the message
    // gives the limit in whole MB (>> 20).
    if (std::uint64_t(size) > kMaxPixelBytes)
        throw SizeError("The file " + path.filename().string() + " is larger than " +
                        std::to_string(kMaxPixelBytes >> 20) + " MB");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    // Throws if fewer than size bytes can be read.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) throw LoadError("Cannot read file " + path.string());
    return bytes;
}

// The RGBA canvas over the background, as a 24-bit picture.
void FlattenOver(const std::uint8_t* rgba, Rgb background, Raster& out) {
    // Blends each pixel over the background with rounding, (c·a + bg·(255−a) + 127) / 255. For
    // example, c = 255, a = 128, bg = 0 gives 32767 / 255 = 128. The source rows are tightly
    // packed R, G, B, A at width·4 bytes, and the destination bytes are blue, green, red. out must
    // already have the canvas size.
    const unsigned br = RedOf(background), bg = GreenOf(background), bb = BlueOf(background);
    for (int y = 0; y < out.height(); ++y) {
        std::uint8_t* d = out.scanLine(y);
        const std::uint8_t* s = rgba + std::size_t(y) * std::size_t(out.width()) * 4;
        for (int x = 0; x < out.width(); ++x, s += 4, d += 3) {
            const unsigned a = s[3], rest = 255 - a;
            d[0] = std::uint8_t((s[2] * a + bb * rest + 127) / 255);
            d[1] = std::uint8_t((s[1] * a + bg * rest + 127) / 255);
            d[2] = std::uint8_t((s[0] * a + br * rest + 127) / 255);
        }
    }
}

} // namespace

AnimationFileKind DetectAnimationFile(const std::filesystem::path& path) {
    // Zeroed so a short read leaves no stray bytes; got passes how many were actually read to the
    // WebP and PNG checks.
    std::uint8_t head[12] = {};
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(head), sizeof head);
    const std::size_t got = std::size_t(in.gcount());
    // "GIF8" matches both GIF87a and GIF89a headers.
    if (got >= 4 && std::memcmp(head, "GIF8", 4) == 0) return AnimationFileKind::Gif;
    if (LooksLikeWebp(head, got)) return AnimationFileKind::Webp;
    if (LooksLikePng(head, got)) return AnimationFileKind::Png;
    return AnimationFileKind::Unknown;
}

std::vector<int> ImportAnimationFile(const Workspace& workspace, const std::filesystem::path& path,
                                     std::vector<FrameEntry>& list, CanvasParams& params, std::int32_t& nextAnimationNumber,
                                     const std::function<void()>& beforeFrame) {
    std::vector<int> delays;
    const AnimationFileKind kind = DetectAnimationFile(path);
    // A GIF goes to the GIF importer, which fills delays itself; the whole-file read below is only
    // for WebP and PNG.
    if (kind == AnimationFileKind::Gif) {
        ImportGifFileWithDelays(workspace, path, list, params, nextAnimationNumber, beforeFrame, delays);
        return delays;
    }
    // Throws before the file is read into memory.
    if (kind == AnimationFileKind::Unknown)
        throw LoadError(path.filename().string() + " is no GIF, WebP or PNG file");
    const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
    Raster canvas;
    AnimationSink sink;
    // Runs before any frame. The size check uses 24-bit rows × height × frame count, so a
    // too-large import throws before anything is written. The canvas is allocated once and reused,
    // and the global size only grows.
    sink.start = [&](const AnimationInfo& info) {
        const std::uint64_t frameBytes = std::uint64_t(rowStride(info.width, 24)) * std::uint64_t(info.height);
        if (frameBytes * std::uint64_t(info.frames) > kMaxImportBytes)
            throw SizeError("Importing would write " + std::to_string(info.frames) + " frames of " +
                            std::to_string(info.width) + " x " + std::to_string(info.height) + " pixels (" +
                            std::to_string((frameBytes * std::uint64_t(info.frames)) >> 20) + " MB), more than the " +
                            std::to_string(kMaxImportBytes >> 20) + " MB one import may write");
        canvas = Raster(info.width, info.height, PixelFormat::Bgr24);
        params.width = std::max(params.width, info.width);
        params.height = std::max(params.height, info.height);
    };
    sink.frame = [&](const AnimationFrame& frame) {
        if (beforeFrame) beforeFrame();
        FlattenOver(frame.rgba, params.background, canvas);
        // The counter advances only after writeFrame returns, so a throw leaves the failed number
        // unused and earlier entries in place.
        const int n = nextAnimationNumber;
        workspace.writeFrame(FrameKind::Animation, n, canvas);
        // Every frame is a whole canvas at offset 0, 0; delays grows in step with the appended
        // entries.
        list.push_back({n, 0, 0});
        nextAnimationNumber = n + 1;
        delays.push_back(frame.delayMs);
    };
    if (kind == AnimationFileKind::Webp) ReadAnimatedWebp(bytes.data(), bytes.size(), sink);
    else ReadApng(bytes.data(), bytes.size(), sink);
    return delays;
}

} // namespace kv
