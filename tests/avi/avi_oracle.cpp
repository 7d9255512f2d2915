// ffprobe and ffmpeg as the oracle of the AVI writer.
#include "tests/avi/avi_oracle.h"

#include "tests/support/test_support.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace kv::test {

// Runs ffprobe once on the first video stream with the default writer and no section wrappers, so
// every output line is key=value. Stream keys fill the fields, and each packet's flags line counts
// one packet. If ffprobe exits non-zero, a default result with ok false comes back.
ProbedAvi ProbeAvi(const std::filesystem::path& file) {
    ProbedAvi p;
    std::string out;
    // One run for the stream's values and every packet's flags ("K_" for a key frame).
    if (run("ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,codec_tag_string,width,height,"
            "r_frame_rate:packet=flags -of default=noprint_wrappers=1 " + Quote(file), &out) != 0)
        return p;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        // Lines without '=' are skipped, and the value is everything after the first '=', so
        // "r_frame_rate=25/1" stores "25/1".
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "codec_name") p.codec = value;
        else if (key == "codec_tag_string") p.codecTag = value;
        else if (key == "width") p.width = std::stoi(value);
        else if (key == "height") p.height = std::stoi(value);
        else if (key == "r_frame_rate") p.frameRate = value;
        else if (key == "flags") {
            ++p.frames;
            // ffprobe writes "K" in a packet's flags for a key frame, so any flags value
            // containing it counts, for example "K_".
            if (value.find('K') != std::string::npos) ++p.keyPackets;
        }
    }
    // ok needs a codec name, so a file that ffprobe opens but that has no video stream also gives
    // ok false.
    p.ok = !p.codec.empty();
    return p;
}

// ffmpeg decodes every frame into one raw bgr24 file beside the AVI, with ".bgr" appended to its
// name. That file is read back and deleted, then cut into frames of the size the caller gives; for
// 20 x 10, a frame is 600 bytes and three frames make 1800.
std::vector<Raster> DecodeAvi(const std::filesystem::path& file, int width, int height) {
    const std::filesystem::path raw = file.string() + ".bgr";
    std::vector<Raster> frames;
    if (run("ffmpeg -v error -y -i " + Quote(file) + " -f rawvideo -pix_fmt bgr24 " + Quote(raw)) != 0) return frames;
    const std::vector<std::uint8_t> bytes = ReadAll(raw);
    std::filesystem::remove(raw);
    const std::size_t frameBytes = std::size_t(width) * height * 3;
    // A zero size, or a byte count that is not a whole number of frames, means the given size does
    // not match what ffmpeg decoded, so no frames are returned rather than shifted ones.
    if (frameBytes == 0 || bytes.size() % frameBytes != 0) return frames;
    for (std::size_t at = 0; at < bytes.size(); at += frameBytes) {
        Raster r(width, height, PixelFormat::Bgr24);
        // Rows are copied one at a time through scanLine(y), so nothing is assumed about how the
        // raster spaces its rows.
        for (int y = 0; y < height; ++y)
            std::memcpy(r.scanLine(y), bytes.data() + at + std::size_t(y) * width * 3, std::size_t(width) * 3);
        frames.push_back(std::move(r));
    }
    return frames;
}

// Only the top level of the folder is listed. The names are sorted so that two listings compare
// equal whatever order the directory iterator yields.
std::vector<std::string> FolderNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace kv::test
