// Time of writing one 1920 x 1080 photographic frame with each still-image writer and
// its main option sets, beside ImageMagick (one thread) writing the same format with the
// same settings. Prints both times and ImageMagick's time over ours (above 1: we are faster).
// Times are CPU times (ours: this process; ImageMagick: its child process), so other work on
// a shared machine does not count. ImageMagick runs as a process reading a PPM; the time it
// takes to read the PPM and start (convert in.ppm null:) is measured once and taken off each
// of its runs. For PNG the row filters both files really use are decoded and printed.
// Usage: writers_bench [convert-path] [--only TEXT] [--ours-only] [--keep DIR]   (TEXT picks cases by
// name; --ours-only skips ImageMagick, for profiling our side; --keep copies our files to DIR,
// to compare the bytes of two builds)
#include "core/stream.h"
#include "gif/gif_lzw.h"
#include "formats/picture_loader.h"
#include "formats/picture_writers.h"
#include "formats/lzw_hooks.h"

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

// Which row filter each row of a PNG uses, as "filter:rows" pairs; only 8-bit RGB and
// palette files without interlace, which is what the PNG cases write.
std::string PngRowFilters(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<unsigned char> d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    auto be32 = [&](std::size_t i) { return std::uint32_t(d[i]) << 24 | d[i + 1] << 16 | d[i + 2] << 8 | d[i + 3]; };
    std::vector<unsigned char> idat;
    std::uint32_t w = 0, h = 0, channels = 3;
    for (std::size_t p = 8; p + 8 <= d.size();) {
        const std::uint32_t n = be32(p);
        const std::string type(d.begin() + long(p) + 4, d.begin() + long(p) + 8);
        if (p + 12 + n > d.size()) break;
        if (type == "IHDR") w = be32(p + 8), h = be32(p + 12), channels = d[p + 17] == 3 ? 1 : 3;
        if (type == "IDAT") idat.insert(idat.end(), d.begin() + long(p) + 8, d.begin() + long(p) + 8 + n);
        p += 12 + n;
    }
    const std::size_t rowBytes = std::size_t(w) * channels + 1;
    std::vector<unsigned char> raw(rowBytes * h);
    uLongf rawSize = uLongf(raw.size());
    if (uncompress(raw.data(), &rawSize, idat.data(), uLong(idat.size())) != Z_OK) return "unreadable";
    std::map<int, int> count;
    for (std::uint32_t y = 0; y < h; ++y) ++count[raw[y * rowBytes]];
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


// The fastest of kRuns: on a shared machine the others only add other people's work.
// One untimed run first: the first large allocations of a process page-fault, which would
// otherwise be charged to whichever writer comes first.
double TimeOf(const std::function<void()>& f, double (*clock)()) {
    f();
    std::vector<double> t;
    for (int i = 0; i < kRuns; ++i) {
        const double start = clock();
        f();
        t.push_back(clock() - start);
    }
    return *std::min_element(t.begin(), t.end());
}

struct Case {
    const char* name;
    const char* extension;
    std::function<void(kv::PictureParams&)> set;
    const char* magickOptions; // between the input and the output of convert
};

} // namespace

int main(int argc, char** argv) {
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
    kv::InstallLzwHooks();
    const kv::Raster frame = PhotoFrame();
    const auto dir = std::filesystem::temp_directory_path() / ("kelvora-writers-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto ppm = dir / "frame.ppm";
    WritePpm(ppm, frame);
    const std::string run = magick + " -limit thread 1 " + ppm.string() + " ";
    const double magickBase = oursOnly ? 0 : TimeOf([&] { std::system((run + "null: ").c_str()); }, ChildrenCpuMs);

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
        // other filter, with memory level 8; ImageMagick is given the same level and strategy
        // (it keeps memory level 9). ImageMagick 6.9.11 writes filter none for every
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

    // "IM ms" is the process's CPU time less start-up and reading; where that difference is
    // within the start-up's own spread (fast formats), "IM total" is the safer figure.
    std::printf("CPU milliseconds, fastest of %d runs\n", kRuns);
    std::printf("%-24s %10s %10s %10s %8s %10s %10s\n", "format", "ours ms", "IM ms", "IM total", "IM/ours", "our bytes",
                "IM bytes");
    double worst = 1e9;
    for (const Case& c : cases) {
        if (!only.empty() && std::string(c.name).find(only) == std::string::npos) continue;
        std::size_t ourBytes = 0;
        const double ours = TimeOf([&] {
            kv::PictureParams p;
            c.set(p);
            // To a file, as ImageMagick writes one (no fsync on either side).
            const auto path = dir / (std::string("ours") + c.extension);
            {
                kv::FileStream s(path, kv::FileStream::Create);
                kv::WritePicture(s, kv::OutputFormatOf(path), frame, p);
            }
            ourBytes = std::filesystem::file_size(path);
        }, ProcessCpuMs);
        if (!keep.empty()) {
            std::filesystem::create_directories(keep);
            std::string name = c.name;
            std::replace_if(name.begin(), name.end(), [](char ch) { return ch == ' ' || ch == '/'; }, '_');
            std::filesystem::copy_file(dir / (std::string("ours") + c.extension), keep / (name + c.extension),
                                       std::filesystem::copy_options::overwrite_existing);
        }
        if (oursOnly) {
            std::printf("%-24s %10.1f %10s %10s %8s %10zu\n", c.name, ours, "-", "-", "-", ourBytes);
            continue;
        }
        const auto out = dir / (std::string("im") + c.extension);
        const double total =
            TimeOf([&] { std::system((run + c.magickOptions + " " + out.string()).c_str()); }, ChildrenCpuMs);
        const double theirs = std::max(0.0, total - magickBase);
        const double ratio = theirs / ours;
        worst = std::min(worst, ratio);
        std::printf("%-24s %10.1f %10.1f %10.1f %8.2f %10zu %10ju\n", c.name, ours, theirs, total, ratio, ourBytes,
                    std::uintmax_t(std::filesystem::file_size(out)));
        if (std::string(c.extension) == ".png")
            std::printf("%-24s row filters: ours %s; ImageMagick %s\n", "", PngRowFilters(dir / "ours.png").c_str(),
                        PngRowFilters(out).c_str());
    }
    std::printf("ImageMagick start and PPM read, taken off: %.1f ms; lowest ratio %.2f\n", magickBase, worst);
    std::printf("Same work on both sides: TIFF LZW with predictor 2 on both; PNG with the same zlib level and\n"
                "strategy (default for filter none, filtered for the others, as libpng picks them; ImageMagick\n"
                "keeps zlib memory level 9, libpng 8). ImageMagick 6.9.11 writes filter none for any single\n"
                "filter 1 to 4, so beside our Paeth rows it runs its adaptive filtering (see the row filters).\n");
    std::filesystem::remove_all(dir);
    return 0;
}
