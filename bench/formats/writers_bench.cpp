// Time of writing one 1920 x 1080 photographic frame with each still-image writer and
// its main option sets, beside ImageMagick (one thread) writing the same format with the
// same settings. Prints both times and ImageMagick's time over ours (above 1: we are faster).
// Times are CPU times (ours: this process; ImageMagick: its child process), so other work on
// a shared machine does not count. ImageMagick runs as a process reading a PPM; the time it
// takes to read the PPM and start (convert in.ppm null:) is timed in turns with each case and
// taken off. For PNG the row filters both files really use are decoded and printed.
// Usage: writers_bench [convert-path] [--only TEXT] [--ours-only] [--keep DIR]   (TEXT picks cases by
// name; --ours-only skips ImageMagick, for profiling our side; --keep copies our files to DIR,
// to compare the bytes of two builds)
#include "core/stream.h"
#include "formats/picture_loader.h"
#include "formats/picture_writers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>
#include <time.h>
#include <zlib.h>

namespace {

constexpr int kRuns = 5;

double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// CPU time of the waited-for children so far (user + system).
double ChildrenCpuMs() {
    rusage r{};
    getrusage(RUSAGE_CHILDREN, &r);
    return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3;
}

// A PNG's header fields and its IDAT chunks joined (the zlib stream), for the two checks below.
struct PngStream {
    std::uint32_t width = 0, height = 0, channels = 3;
    std::vector<unsigned char> idat;
};

PngStream ReadPngStream(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<unsigned char> d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    auto be32 = [&](std::size_t i) { return std::uint32_t(d[i]) << 24 | d[i + 1] << 16 | d[i + 2] << 8 | d[i + 3]; };
    PngStream png;
    for (std::size_t p = 8; p + 8 <= d.size();) {
        const std::uint32_t n = be32(p);
        const std::string type(d.begin() + long(p) + 4, d.begin() + long(p) + 8);
        if (p + 12 + n > d.size()) break;
        if (type == "IHDR") png.width = be32(p + 8), png.height = be32(p + 12), png.channels = d[p + 17] == 3 ? 1 : 3;
        if (type == "IDAT") png.idat.insert(png.idat.end(), d.begin() + long(p) + 8, d.begin() + long(p) + 8 + n);
        p += 12 + n;
    }
    return png;
}

// Which row filter each row of a PNG uses, as "filter:rows" pairs; only 8-bit RGB and
// palette files without interlace, which is what the PNG cases write.
std::string PngRowFilters(const PngStream& png) {
    const std::size_t rowBytes = std::size_t(png.width) * png.channels + 1;
    std::vector<unsigned char> raw(rowBytes * png.height);
    uLongf rawSize = uLongf(raw.size());
    if (uncompress(raw.data(), &rawSize, png.idat.data(), uLong(png.idat.size())) != Z_OK) return "unreadable";
    std::map<int, int> count;
    for (std::uint32_t y = 0; y < png.height; ++y) ++count[raw[y * rowBytes]];
    static const char* const kNames[] = {"none", "sub", "up", "average", "paeth"};
    std::string text;
    for (const auto& [filter, rows] : count)
        text += std::string(text.empty() ? "" : " ") + (filter < 5 ? kNames[filter] : "?") + ":" + std::to_string(rows);
    return text;
}

// Smooth shading, edges and fine grain, so quantizers, run-length and LZW coders and
// the transform codecs see what a photograph gives them.
kv::Raster PhotoFrame() {
    kv::Raster b(1920, 1080);
    unsigned s = 2024;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            s = s * 1103515245u + 12345u;
            const double fx = x / 1920.0, fy = y / 1080.0;
            const int grain = int(s >> 29) - 4;
            const bool inDisc = (fx - 0.6) * (fx - 0.6) + (fy - 0.4) * (fy - 0.4) < 0.05;
            std::uint8_t* p = b.scanLine(y) + 3 * x;
            const int r = int(200 * fy + 40 * std::sin(fx * 9)) + grain + (inDisc ? 50 : 0);
            const int g = int(120 + 80 * std::sin(fx * 5 + fy * 3)) + grain;
            const int bl = int(230 * (1 - fy) * (0.5 + 0.5 * fx)) + grain - (inDisc ? 60 : 0);
            p[2] = std::uint8_t(std::clamp(r, 0, 255));
            p[1] = std::uint8_t(std::clamp(g, 0, 255));
            p[0] = std::uint8_t(std::clamp(bl, 0, 255));
        }
    return b;
}

void WritePpm(const std::filesystem::path& path, const kv::Raster& b) {
    std::ofstream f(path, std::ios::binary);
    f << "P6\n" << b.width() << " " << b.height() << "\n255\n";
    std::vector<char> row(std::size_t(b.width()) * 3);
    for (int y = 0; y < b.height(); ++y) {
        const std::uint8_t* p = b.scanLine(y);
        for (int x = 0; x < b.width(); ++x) row[3 * x] = char(p[3 * x + 2]), row[3 * x + 1] = char(p[3 * x + 1]), row[3 * x + 2] = char(p[3 * x]);
        f.write(row.data(), std::streamsize(row.size()));
    }
}


// Runs the jobs in turns, one of each per round, kRuns rounds after one untimed round, and
// returns the fastest time of each: on a shared machine the slower runs only add other
// people's work, and jobs timed in turns see the same load (ImageMagick's start-up, which is
// taken off its writes, is timed beside them for that reason). The untimed round: the first
// large allocations of a process page-fault, which would otherwise be charged to a writer.
using Job = std::pair<std::function<void()>, double (*)()>; // the work and the clock it is timed by
std::vector<double> FastestInTurns(const std::vector<Job>& jobs) {
    for (const Job& j : jobs) j.first();
    std::vector<double> best(jobs.size(), 1e300);
    for (int i = 0; i < kRuns; ++i)
        for (std::size_t k = 0; k < jobs.size(); ++k) {
            const double start = jobs[k].second();
            jobs[k].first();
            best[k] = std::min(best[k], jobs[k].second() - start);
        }
    return best;
}

struct Case {
    const char* name;
    const char* extension;
    std::function<void(kv::PictureParams&)> set;
    const char* magickOptions; // between the input and the output of convert
};

} // namespace

int main(int argc, char** argv) {
    // Memory a writer frees stays in this process for its next run: otherwise whether the
    // allocator hands it back to the system (and each run page-faults it in again) depends
    // on what else happens to be on the heap, and the same writer measured 25 or 85 ms.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    std::string magick = std::filesystem::exists("/usr/bin/convert") ? "/usr/bin/convert" : "convert";
    std::string only;
    bool oursOnly = false;
    std::filesystem::path keep;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--only" && i + 1 < argc) only = argv[++i];
        else if (a == "--ours-only") oursOnly = true;
        else if (a == "--keep" && i + 1 < argc) keep = argv[++i];
        else magick = a;
    }
    const kv::Raster frame = PhotoFrame();
    const auto dir = std::filesystem::temp_directory_path() / ("kelvora-writers-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto ppm = dir / "frame.ppm";
    WritePpm(ppm, frame);
    const std::string run = magick + " -limit thread 1 " + ppm.string() + " ";
    const auto magickStart = [&] { std::system((run + "null: ").c_str()); };

    using P = kv::PictureParams;
    const std::vector<Case> cases = {
        {"BMP 16M", ".bmp", [](P& p) { p.bitsPerSample = 8, p.samplesPerPixel = 3; }, "-type truecolor"},
        {"JPEG q50 YCbCr", ".jpg", [](P& p) { p.jpegQuality = 50, p.jpegColorSpace = 2; }, "-quality 50"},
        {"JPEG q90 progressive", ".jpg", [](P& p) { p.jpegQuality = 90, p.jpegColorSpace = 2, p.jpegProgressive = true; },
         "-quality 90 -interlace JPEG"},
        {"JPEG q50 CMYK", ".jpg", [](P& p) { p.jpegQuality = 50, p.jpegColorSpace = 3; }, "-colorspace CMYK -quality 50"},
        {"GIF 256", ".gif", [](P& p) { p.bitsPerSample = 8; }, "+dither -colors 256"},
        {"GIF B/W", ".gif", [](P& p) { p.bitsPerSample = 1; }, "-ordered-dither o8x8 -monochrome"},
        {"TIFF RGB none", ".tif", [](P& p) { p.tiffCompression = 0, p.tiffPhotometric = 2; }, "-compress none"},
        {"TIFF RGB LZW", ".tif", [](P& p) { p.tiffCompression = 5, p.tiffPhotometric = 2; },
         "-compress lzw -define tiff:predictor=2"},
        {"TIFF RGB PackBits", ".tif", [](P& p) { p.tiffCompression = 8, p.tiffPhotometric = 2; }, "-compress RLE"},
        {"TIFF 256 LZW", ".tif", [](P& p) { p.tiffCompression = 5, p.bitsPerSample = 8, p.samplesPerPixel = 1; },
         "+dither -colors 256 -type palette -compress lzw"},
        {"TIFF B/W G4", ".tif", [](P& p) { p.tiffCompression = 4, p.bitsPerSample = 1, p.samplesPerPixel = 1; },
         "-ordered-dither o8x8 -type bilevel -compress group4"},
        {"TIFF B/W G3 2D", ".tif", [](P& p) { p.tiffCompression = 3, p.bitsPerSample = 1, p.samplesPerPixel = 1; },
         "-ordered-dither o8x8 -type bilevel -compress fax -define quantum:polarity=min-is-white"},
        {"PCX 16M RLE", ".pcx", [](P& p) { p.bitsPerSample = 8, p.samplesPerPixel = 3, p.pcxCompression = 1; },
         "-type truecolor"},
        {"PCX 256 RLE", ".pcx", [](P& p) { p.bitsPerSample = 8, p.samplesPerPixel = 1, p.pcxCompression = 1; },
         "+dither -colors 256 -type palette"},
        // PNG: libpng takes zlib's default strategy for filter "none" and Z_FILTERED for any
        // other filter; ImageMagick is given the same level and strategy, and both ask zlib
        // for memory level 9. ImageMagick 6.9.11 writes filter none for every
        // compression-filter from 1 to 4 (0 means adaptive), so it cannot write Paeth-only
        // rows: beside our Paeth its adaptive choice (Paeth among the five tried per row)
        // is the nearest work; the filter lines printed below show what each file holds.
        {"PNG 16M level 5", ".png", [](P& p) { p.samplesPerPixel = 3, p.pngCompression = 5, p.pngFilter = 0; },
         "-define png:compression-level=5 -define png:compression-filter=1 -define png:compression-strategy=0"},
        {"PNG 16M level 9", ".png", [](P& p) { p.samplesPerPixel = 3, p.pngCompression = 9, p.pngFilter = 0; },
         "-define png:compression-level=9 -define png:compression-filter=1 -define png:compression-strategy=0"},
        {"PNG 16M Paeth level 9", ".png", [](P& p) { p.samplesPerPixel = 3, p.pngCompression = 9, p.pngFilter = 2; },
         "-define png:compression-level=9 -define png:compression-filter=5 -define png:compression-strategy=1"},
        {"PNG 256", ".png", [](P& p) { p.samplesPerPixel = 1, p.bitsPerSample = 8; },
         "+dither -colors 255 -type palette -define png:compression-level=5 -define png:compression-filter=1 "
         "-define png:compression-strategy=0"},
        {"TGA 16M RLE", ".tga", [](P& p) { p.samplesPerPixel = 3, p.tgaCompressed = true; }, "-compress RLE"},
        {"TGA 256 RLE", ".tga", [](P& p) { p.samplesPerPixel = 1, p.bitsPerSample = 8, p.tgaCompressed = true; },
         "+dither -colors 256 -type palette -compress RLE"},
        {"JP2 lossless", ".jp2", [](P& p) { p.j2kRate = 1.0, p.j2kColorSpace = 2; }, "-quality 0"},
        {"JP2 rate 0.5", ".jp2", [](P& p) { p.j2kRate = 0.5, p.j2kColorSpace = 2; }, "-define jp2:rate=2"},
        {"JP2 rate 0.05", ".jp2", [](P& p) { p.j2kRate = 0.05, p.j2kColorSpace = 2; }, "-define jp2:rate=20"},
    };

    // "IM ms" is the process's CPU time ("IM total") less its start-up and reading ("IM start");
    // where that difference is within the start-up's own spread (fast formats), "IM total"
    // is the safer figure.
    std::printf("CPU milliseconds, fastest of %d runs\n", kRuns);
    std::printf("%-24s %10s %10s %10s %10s %8s %10s %10s\n", "format", "ours ms", "IM ms", "IM total", "IM start",
                "IM/ours", "our bytes", "IM bytes");
    double worst = 1e9, lowestBase = 1e9, highestBase = 0;
    for (const Case& c : cases) {
        if (!only.empty() && std::string(c.name).find(only) == std::string::npos) continue;
        std::size_t ourBytes = 0;
        const auto out = dir / (std::string("im") + c.extension);
        const auto writeOurs = [&] {
            kv::PictureParams p;
            c.set(p);
            // To a file, as ImageMagick writes one (no fsync on either side).
            const auto path = dir / (std::string("ours") + c.extension);
            {
                kv::FileStream s(path, kv::FileStream::Create);
                kv::WritePicture(s, kv::OutputFormatOf(path), frame, p);
            }
            ourBytes = std::filesystem::file_size(path);
        };
        const auto writeTheirs = [&] { std::system((run + c.magickOptions + " " + out.string()).c_str()); };
        const std::vector<double> t = oursOnly ? FastestInTurns({{writeOurs, ProcessCpuMs}})
                                               : FastestInTurns({{writeOurs, ProcessCpuMs},
                                                                 {magickStart, ChildrenCpuMs},
                                                                 {writeTheirs, ChildrenCpuMs}});
        const double ours = t[0];
        if (!keep.empty()) {
            std::filesystem::create_directories(keep);
            std::string name = c.name;
            std::replace_if(name.begin(), name.end(), [](char ch) { return ch == ' ' || ch == '/'; }, '_');
            std::filesystem::copy_file(dir / (std::string("ours") + c.extension), keep / (name + c.extension),
                                       std::filesystem::copy_options::overwrite_existing);
        }
        if (oursOnly) {
            std::printf("%-24s %10.1f %10s %10s %10s %8s %10zu\n", c.name, ours, "-", "-", "-", "-", ourBytes);
            continue;
        }
        const double magickBase = t[1], total = t[2];
        lowestBase = std::min(lowestBase, magickBase), highestBase = std::max(highestBase, magickBase);
        const double theirs = std::max(0.0, total - magickBase);
        const double ratio = theirs / ours;
        worst = std::min(worst, ratio);
        std::printf("%-24s %10.1f %10.1f %10.1f %10.1f %8.2f %10zu %10ju\n", c.name, ours, theirs, total, magickBase,
                    ratio, ourBytes, std::uintmax_t(std::filesystem::file_size(out)));
        if (std::string(c.extension) == ".png") {
            // The same zlib stream means the same deflate work; only the IDAT chunk sizes differ.
            const PngStream a = ReadPngStream(dir / "ours.png"), b = ReadPngStream(out);
            std::printf("%-24s row filters: ours %s; ImageMagick %s; zlib streams %s\n", "", PngRowFilters(a).c_str(),
                        PngRowFilters(b).c_str(), a.idat == b.idat ? "identical" : "differ");
        }
    }
    if (!oursOnly)
        std::printf("ImageMagick start and PPM read (IM start), timed beside each case: %.1f to %.1f ms; "
                    "lowest ratio %.2f\n", lowestBase, highestBase, worst);
    std::printf("Same work on both sides: TIFF LZW with predictor 2 on both; PNG with the same zlib level,\n"
                "strategy (default for filter none, filtered for the others, as libpng picks them) and memory\n"
                "level 9. ImageMagick 6.9.11 writes filter none for any single filter 1 to 4, so beside our\n"
                "Paeth rows it runs its adaptive filtering (see the row filters).\n");
    std::filesystem::remove_all(dir);
    return 0;
}
