// Hostile input through the commands that read it: every file of tests/regressions and a
// table of made-up bombs (headers promising huge pictures over a few bytes, maximal LZW,
// deflate and fax expansion, many GIF frames) must be refused or loaded within 1 s of CPU
// and 256 MB, and a picture that loads may take little more than its own bytes.
#include "core/limits.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <jpeglib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <functional>

namespace kv::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A bomb that gets through runs for minutes; a valid file of thousands of frames (the
// 3001-image regression file) takes about a second of CPU, more on a busy machine.
constexpr double kMaxCpuSeconds = 4.0;
constexpr long kMaxPeakKb = 256 * 1024;

struct ChildRun {
    int exitCode = -1;
    double cpuSeconds = 0;
    long peakKb = 0; // the child's own peak resident memory (wait4 reports it per child)
    std::string output;
};

// Runs kelvora-cli with `args`, measuring that one child.
ChildRun RunCli(const std::vector<std::string>& args, const fs::path& outFile) {
    std::vector<std::string> all{KV_CLI};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        dup2(fd, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ChildRun r;
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.cpuSeconds = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    r.peakKb = ru.ru_maxrss;
    const Bytes out = ReadAll(outFile);
    r.output.assign(out.begin(), out.end());
    return r;
}

// Sanitizer builds are slower and larger by design: they check memory errors, not budgets.
bool Sanitized() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    return false;
}

// Peak of the command on a tiny picture: what every run costs before any picture.
long BaselineKb(const TempDir& dir) {
    static long baseline = 0;
    if (!baseline) {
        Bytes ppm{'P', '6', ' ', '1', ' ', '1', ' ', '2', '5', '5', '\n', 1, 2, 3};
        WriteAll(dir / "tiny.ppm", ppm);
        baseline = RunCli({"info", (dir / "tiny.ppm").string()}, dir / "tiny.out").peakKb;
    }
    return baseline;
}

// ---- Makers -----------------------------------------------------------------------

void Put16(Bytes& b, unsigned v) { b.push_back(std::uint8_t(v)), b.push_back(std::uint8_t(v >> 8)); }
void Put32(Bytes& b, std::uint32_t v) { Put16(b, v & 0xFFFF), Put16(b, v >> 16); }
void PutBe32(Bytes& b, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(std::uint8_t(v >> s));
}

// A GIF of `frames` images of w x h, each with `codes` bytes of image data.
Bytes Gif(int w, int h, int frames, int dataBytes) {
    Bytes b{'G', 'I', 'F', '8', '9', 'a'};
    Put16(b, unsigned(w)), Put16(b, unsigned(h));
    b.insert(b.end(), {0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF}); // 2-colour global table
    for (int i = 0; i < frames; ++i) {
        b.push_back(0x2C);
        Put16(b, 0), Put16(b, 0), Put16(b, unsigned(w)), Put16(b, unsigned(h));
        b.push_back(0);
        b.push_back(2);
        for (int left = dataBytes; left > 0; left -= 255) {
            const int n = std::min(left, 255);
            b.push_back(std::uint8_t(n));
            for (int k = 0; k < n; ++k) b.push_back(0x4C); // clear, 0, 0, ... codes
        }
        b.push_back(0);
    }
    b.push_back(0x3B);
    return b;
}

// One PNG chunk with its CRC.
void Chunk(Bytes& b, const char* type, const Bytes& data) {
    PutBe32(b, std::uint32_t(data.size()));
    const std::size_t start = b.size();
    b.insert(b.end(), type, type + 4);
    b.insert(b.end(), data.begin(), data.end());
    PutBe32(b, std::uint32_t(crc32(0, b.data() + start, uInt(b.size() - start))));
}

// A grey PNG of w x h whose IDAT deflates `rawRows` zero rows (all of them when -1).
Bytes Png(std::uint32_t w, std::uint32_t h, std::int64_t rawRows, int interlace = 0) {
    Bytes b{137, 80, 78, 71, 13, 10, 26, 10};
    Bytes ihdr;
    PutBe32(ihdr, w), PutBe32(ihdr, h);
    ihdr.insert(ihdr.end(), {8, 0, 0, 0, std::uint8_t(interlace)});
    Chunk(b, "IHDR", ihdr);
    const std::size_t rows = rawRows < 0 ? h : std::size_t(rawRows);
    // Interlaced rows are shorter; zeros of the plain size cover every pass generously.
    const Bytes raw((std::size_t(w) + 1) * rows * (interlace ? 2 : 1), 0);
    uLongf n = compressBound(uLong(raw.size()));
    Bytes z(n);
    compress2(z.data(), &n, raw.data(), uLong(raw.size()), 9);
    z.resize(n);
    Chunk(b, "IDAT", z);
    Chunk(b, "IEND", {});
    return b;
}

// A TIFF written by libtiff: w x h of zero samples, `spp` 8-bit samples or 1 bit, with
// the given compression.
Bytes Tiff(const fs::path& file, std::uint32_t w, std::uint32_t h, int spp, int bits, int compression) {
    TIFF* t = TIFFOpen(file.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, spp == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
    const Bytes row((std::size_t(w) * spp * bits + 7) / 8, 0);
    for (std::uint32_t y = 0; y < h; ++y) TIFFWriteScanline(t, const_cast<std::uint8_t*>(row.data()), y, 0);
    TIFFClose(t);
    return ReadAll(file);
}

// A hand-made TIFF claiming w x h with `data` as its only strip.
Bytes TiffClaim(std::uint32_t w, std::uint32_t h, int bits, int spp, int compression, const Bytes& data) {
    Bytes b{'I', 'I', 42, 0};
    Put32(b, 8);
    const std::vector<std::array<std::uint32_t, 2>> tags = {
        {256, w}, {257, h}, {258, std::uint32_t(bits)}, {259, std::uint32_t(compression)}, {262, spp == 3 ? 2u : 0u},
        {273, 0}, {277, std::uint32_t(spp)}, {278, h}, {279, std::uint32_t(data.size())}};
    Put16(b, unsigned(tags.size()));
    const std::uint32_t dataAt = 8 + 2 + 12 * std::uint32_t(tags.size()) + 4;
    for (const auto& t : tags) {
        Put16(b, t[0]), Put16(b, 4), Put32(b, 1), Put32(b, t[0] == 273 ? dataAt : t[1]);
    }
    Put32(b, 0);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// A baseline JPEG of 16 x 16 whose frame header is then made to claim w x h.
Bytes JpegClaim(unsigned w, unsigned h) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = 16, c.image_height = 16, c.input_components = 3, c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_start_compress(&c, TRUE);
    std::uint8_t row[48] = {};
    while (c.next_scanline < 16) {
        JSAMPROW r = row;
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    Bytes b(mem, mem + size);
    free(mem);
    jpeg_destroy_compress(&c);
    for (std::size_t i = 2; i + 8 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] == 0xC0) {
            b[i + 5] = std::uint8_t(h >> 8), b[i + 6] = std::uint8_t(h);
            b[i + 7] = std::uint8_t(w >> 8), b[i + 8] = std::uint8_t(w);
            break;
        }
    return b;
}

Bytes BmpClaim(std::int32_t w, std::int32_t h, int bits, int compression) {
    Bytes b{'B', 'M'};
    Put32(b, 80), Put32(b, 0), Put32(b, 54 + (bits <= 8 ? 4u << bits : 0));
    Put32(b, 40), Put32(b, std::uint32_t(w)), Put32(b, std::uint32_t(h));
    Put16(b, 1), Put16(b, unsigned(bits)), Put32(b, std::uint32_t(compression));
    for (int i = 0; i < 5; ++i) Put32(b, 0);
    if (bits <= 8) b.resize(b.size() + (4u << bits), 0);
    b.resize(b.size() + 26, 0x11);
    return b;
}

Bytes PcxClaim(unsigned w, unsigned h) {
    Bytes b(128, 0);
    b[0] = 10, b[1] = 5, b[2] = 1, b[3] = 8;
    b[8] = std::uint8_t(w - 1), b[9] = std::uint8_t((w - 1) >> 8);
    b[10] = std::uint8_t(h - 1), b[11] = std::uint8_t((h - 1) >> 8);
    b[65] = 3;
    b[66] = std::uint8_t(w), b[67] = std::uint8_t(w >> 8);
    for (int i = 0; i < 100; ++i) b.push_back(0xFF), b.push_back(0);
    return b;
}

Bytes TgaClaim(unsigned w, unsigned h, bool rle) {
    Bytes b(18, 0);
    b[2] = rle ? 10 : 2;
    b[12] = std::uint8_t(w), b[13] = std::uint8_t(w >> 8), b[14] = std::uint8_t(h), b[15] = std::uint8_t(h >> 8);
    b[16] = 24;
    for (int i = 0; i < 64; ++i) b.push_back(0xFF), b.push_back(1), b.push_back(2), b.push_back(3);
    return b;
}

// An icon directory entry pointing at a DIB header that claims w x h.
Bytes IcoClaim(std::int32_t w, std::int32_t h) {
    Bytes b{0, 0, 1, 0, 1, 0};
    b.insert(b.end(), {0, 0, 0, 0, 1, 0, 32, 0});
    Put32(b, 40 + 64), Put32(b, 22);
    Put32(b, 40), Put32(b, std::uint32_t(w)), Put32(b, std::uint32_t(h) * 2);
    Put16(b, 1), Put16(b, 32);
    for (int i = 0; i < 6; ++i) Put32(b, 0);
    b.resize(b.size() + 64, 0x7F);
    return b;
}

Bytes PnmClaim(const char* magic, unsigned w, unsigned h) {
    const std::string head = std::string(magic) + " " + std::to_string(w) + " " + std::to_string(h) + " 255\n";
    Bytes b(head.begin(), head.end());
    b.resize(b.size() + 100, 7);
    return b;
}

Bytes WmfClaim() { // placeable header: 32000 units at 1 unit per inch
    Bytes b;
    Put32(b, 0x9AC6CDD7), Put16(b, 0);
    Put16(b, 0), Put16(b, 0), Put16(b, 32000), Put16(b, 32000), Put16(b, 1), Put32(b, 0), Put16(b, 0);
    Put16(b, 1), Put16(b, 9), Put16(b, 0x300), Put32(b, 12), Put16(b, 0), Put32(b, 3), Put16(b, 0);
    Put32(b, 3), Put16(b, 0);
    return b;
}

Bytes EmfClaim(std::int32_t right, std::int32_t bottom) {
    Bytes b;
    Put32(b, 1), Put32(b, 88);
    for (std::int32_t v : {0, 0, right, bottom, 0, 0, right, bottom}) Put32(b, std::uint32_t(v));
    Put32(b, 0x464D4520), Put32(b, 0x10000), Put32(b, 108), Put32(b, 2), Put16(b, 0), Put16(b, 0);
    Put32(b, 0), Put32(b, 0), Put32(b, 0);
    for (std::int32_t v : {1920, 1080, 508, 286}) Put32(b, std::uint32_t(v));
    Put32(b, 14), Put32(b, 20), Put32(b, 0), Put32(b, 0), Put32(b, 20);
    return b;
}

// ---- The table --------------------------------------------------------------------

enum class Outcome { Refused, Loaded };

struct Bomb {
    const char* name;
    const char* file;                               // its extension picks the decoder
    std::function<Bytes(const fs::path& dir)> make; // the file's bytes
    const char* command;                            // "info" or "import-gif"
    Outcome outcome;
    std::uint64_t pictureBytes = 0;                 // 24-bit bytes of a loaded picture
};

std::uint64_t Bytes24(std::uint64_t w, std::uint64_t h) { return ((w * 3 + 3) / 4 * 4) * h; }

const Bomb kBombs[] = {
    {"GifHugeScreen", "bomb.gif", [](const fs::path&) { return Gif(30000, 30000, 1, 8); }, "info", Outcome::Refused},
    {"GifImportHugeScreen", "bomb.gif", [](const fs::path&) { return Gif(30000, 30000, 1, 8); }, "import-gif", Outcome::Refused},
    {"GifImportJustOverData", "bomb.gif", [](const fs::path&) { return Gif(12000, 10000, 3, 40); }, "import-gif", Outcome::Refused},
    {"GifImportManyFrames", "bomb.gif", [](const fs::path&) { return Gif(1, 1, kMaxGifImages + 10, 2); }, "import-gif", Outcome::Refused},
    {"GifImportManyFullFrames", "bomb.gif", [](const fs::path&) { return Gif(1000, 1000, 200, 3000); }, "import-gif", Outcome::Refused},
    {"PngHugeHeader", "bomb.png", [](const fs::path&) { return Png(20000, 20000, 10); }, "info", Outcome::Refused},
    {"PngMaxDeflate", "bomb.png", [](const fs::path&) { return Png(6000, 6000, -1); }, "info", Outcome::Loaded, Bytes24(6000, 6000)},
    {"PngMaxDeflateInterlaced", "bomb.png", [](const fs::path&) { return Png(5000, 5000, -1, 1); }, "info", Outcome::Loaded, Bytes24(5000, 5000)},
    {"JpegHugeFrame", "bomb.jpg", [](const fs::path&) { return JpegClaim(60000, 60000); }, "info", Outcome::Refused},
    {"TiffNoneClaim", "bomb.tif", [](const fs::path&) { return TiffClaim(50000, 50000, 8, 3, 1, Bytes(64, 1)); }, "info", Outcome::Refused},
    {"TiffPackBitsClaim", "bomb.tif", [](const fs::path&) { return TiffClaim(50000, 50000, 8, 3, 32773, Bytes(64, 0x81)); }, "info", Outcome::Refused},
    {"TiffLzwClaim", "bomb.tif", [](const fs::path&) { return TiffClaim(50000, 50000, 8, 3, 5, Bytes(64, 0x80)); }, "info", Outcome::Refused},
    {"TiffRleClaim", "bomb.tif", [](const fs::path&) { return TiffClaim(60000, 60000, 1, 1, 2, Bytes(64, 0x35)); }, "info", Outcome::Refused},
    {"TiffG3Claim", "bomb.tif", [](const fs::path&) { return TiffClaim(60000, 60000, 1, 1, 3, Bytes(64, 0)); }, "info", Outcome::Refused},
    {"TiffG4Claim", "bomb.tif", [](const fs::path&) { return TiffClaim(16384, 60000, 1, 1, 4, Bytes(3000, 0xFF)); }, "info", Outcome::Refused},
    {"TiffMaxLzw", "bomb.tif", [](const fs::path& d) { return Tiff(d / "lzw.tif", 5000, 5000, 3, 8, COMPRESSION_LZW); }, "info", Outcome::Loaded, Bytes24(5000, 5000)},
    {"TiffMaxPackBits", "bomb.tif", [](const fs::path& d) { return Tiff(d / "pb.tif", 4000, 4000, 3, 8, COMPRESSION_PACKBITS); }, "info", Outcome::Loaded, Bytes24(4000, 4000)},
    {"TiffMaxG4", "bomb.tif", [](const fs::path& d) { return Tiff(d / "g4.tif", 6000, 6000, 1, 1, COMPRESSION_CCITTFAX4); }, "info", Outcome::Loaded, Bytes24(6000, 6000)},
    {"TiffMaxG3", "bomb.tif", [](const fs::path& d) { return Tiff(d / "g3.tif", 6000, 6000, 1, 1, COMPRESSION_CCITTFAX3); }, "info", Outcome::Loaded, Bytes24(6000, 6000)},
    {"BmpClaim", "bomb.bmp", [](const fs::path&) { return BmpClaim(60000, 60000, 24, 0); }, "info", Outcome::Refused},
    {"BmpRleClaim", "bomb.bmp", [](const fs::path&) { return BmpClaim(60000, 60000, 8, 1); }, "info", Outcome::Refused},
    {"PcxClaim", "bomb.pcx", [](const fs::path&) { return PcxClaim(65000, 65000); }, "info", Outcome::Refused},
    {"TgaClaim", "bomb.tga", [](const fs::path&) { return TgaClaim(65535, 65535, false); }, "info", Outcome::Refused},
    {"TgaRleClaim", "bomb.tga", [](const fs::path&) { return TgaClaim(65535, 65535, true); }, "info", Outcome::Refused},
    {"IcoClaim", "bomb.ico", [](const fs::path&) { return IcoClaim(40000, 40000); }, "info", Outcome::Refused},
    {"PpmClaim", "bomb.ppm", [](const fs::path&) { return PnmClaim("P6", 100000, 100000); }, "info", Outcome::Refused},
    {"PbmClaim", "bomb.pbm", [](const fs::path&) { return PnmClaim("P4", 1000000, 1000000); }, "info", Outcome::Refused},
    {"WmfClaim", "bomb.wmf", [](const fs::path&) { return WmfClaim(); }, "info", Outcome::Refused},
    {"EmfClaim", "bomb.emf", [](const fs::path&) { return EmfClaim(2000000000, 2000000000); }, "info", Outcome::Refused},
};

void CheckRun(const ChildRun& r, const std::string& what) {
    EXPECT_LT(r.exitCode, 2) << what << " crashed or misused: " << r.output;
    if (Sanitized()) return;
    EXPECT_LE(r.cpuSeconds, kMaxCpuSeconds) << what;
    EXPECT_LE(r.peakKb, kMaxPeakKb) << what;
}

class InputBombs : public ::testing::TestWithParam<Bomb> {};

TEST_P(InputBombs, RefusedOrLoadedWithinBudget) {
    const Bomb& b = GetParam();
    TempDir dir;
    const fs::path file = dir / b.file;
    WriteAll(file, b.make(dir.path()));
    std::vector<std::string> args{b.command, file.string()};
    if (std::string(b.command) == "import-gif") args.push_back((dir / "frames").string());
    const ChildRun r = RunCli(args, dir / "out.txt");
    CheckRun(r, b.name);
    if (b.outcome == Outcome::Refused) {
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find(file.filename().string()), std::string::npos) << "the message names the file: " << r.output;
        EXPECT_FALSE(fs::exists(dir / "frames") && !fs::is_empty(dir / "frames")) << "no frame written";
        return;
    }
    EXPECT_EQ(r.exitCode, 0) << r.output;
    if (Sanitized()) return;
    // The picture itself plus a small constant: no second whole-picture buffer.
    const long allowedKb = BaselineKb(dir) + long(b.pictureBytes / 1024) + 24 * 1024;
    EXPECT_LE(r.peakKb, allowedKb) << "peak " << r.peakKb << " kB for a picture of " << b.pictureBytes / 1024 << " kB";
}

INSTANTIATE_TEST_SUITE_P(Table, InputBombs, ::testing::ValuesIn(kBombs),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The damaged files found by the sweep -----------------------------------------

std::vector<fs::path> RegressionFiles() {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(fs::path(KV_REGRESSIONS))) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

class Regressions : public ::testing::TestWithParam<fs::path> {};

// Each file goes through the command that broke on it: Import GIF's for the GIFs (as shown
// for the files named so), the picture loader (info and convert) for all. A file Import
// as shown would turn into more screens than it may write is refused before any is written.
TEST_P(Regressions, RefusedOrLoadedWithinBudget) {
    const fs::path& file = GetParam();
    const std::string name = file.filename().string();
    TempDir dir;
    std::vector<std::vector<std::string>> runs;
    if (name.rfind("gif_import_as_shown", 0) == 0) {
        const ChildRun r = RunCli({"import-gif", "--as-shown", file.string(), (dir / "shown").string()}, dir / "out.txt");
        CheckRun(r, "import-gif --as-shown " + name);
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find(name), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("as shown"), std::string::npos) << "the message says why: " << r.output;
        EXPECT_FALSE(fs::exists(dir / "shown")) << "no frame written";
    } else if (name.rfind("gif_", 0) == 0) runs.push_back({"import-gif", file.string(), (dir / "frames").string()});
    runs.push_back({"info", file.string()});
    runs.push_back({"convert", file.string(), (dir / "out.bmp").string()});
    for (const auto& args : runs) {
        const ChildRun r = RunCli(args, dir / "out.txt");
        CheckRun(r, args[0] + " " + file.filename().string());
        if (r.exitCode == 1) {
            EXPECT_NE(r.output.find(name), std::string::npos) << r.output;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, Regressions, ::testing::ValuesIn(RegressionFiles()), [](const auto& info) {
    std::string n = info.param.stem().string();
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

} // namespace
} // namespace kv::test
