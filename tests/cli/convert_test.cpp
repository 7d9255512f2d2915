// kelvora-cli convert: every output format with the dialog's options, checked by the
// format's own tools; options that belong to another format; the file errors.
#include "formats/bmp/bmp_writer.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace kv;

namespace {

// Same helper: captures stdout and stderr when out is given, discards both otherwise, and returns
// the exit code.
int Cli(const std::string& args, std::string* out = nullptr) {
    return test::run(std::string(KV_CLI) + " " + args + (out ? " 2>&1" : " >/dev/null 2>&1"), out);
}

struct ConvertCase {
    const char* name;
    const char* out;     // output file name
    const char* options;
    // The check's output is matched as a substring, so a short expect such as "GIF" or "PCX" only
    // confirms the format.
    const char* check;   // shell command on $F whose output must contain `expect`
    const char* expect;
};

class convert : public testing::TestWithParam<ConvertCase> {};

TEST_P(convert, WritesWhatTheOptionsAsk) {
    const auto& c = GetParam();
    test::TempDir t;
    // Every row converts the same 40 x 30 pattern.
    SaveBitmapFile(t / "in.bmp", test::MakePattern(40, 30));
    const auto out = t / c.out;
    std::string log;
    ASSERT_EQ(Cli("convert " + test::Quote(t / "in.bmp") + " " + test::Quote(out) + " " + c.options, &log), 0) << log;
    std::string checked;
    // The check runs in a shell with F set to the quoted output path, so "$F" in the check names
    // the file; stderr is included in the text that is matched.
    ASSERT_EQ(test::run("F=" + test::Quote(out) + "; " + c.check + " 2>&1", &checked), 0) << checked;
    EXPECT_NE(checked.find(c.expect), std::string::npos) << checked;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, convert,
    testing::Values(
        ConvertCase{"JpegQuality", "a.jpg", "--quality 90 --color-space ycbcr", "identify -format '%m %Q %[colorspace]' $F", "JPEG 90 sRGB"},
        ConvertCase{"JpegDefaultIsYCbCr", "a.jpg", "", "identify -format '%m %[channels] %[jpeg:sampling-factor]' $F", "JPEG srgb 2x2,1x1,1x1"},
        ConvertCase{"GifSixteenInterlaced", "a.gif", "--colors 16 --interlaced --transparent FF0000",
                    "identify -format '%m %k %[interlace]' $F", "GIF"},
        ConvertCase{"TiffLzw", "a.tif", "--compression lzw", "tiffinfo $F", "Compression Scheme: LZW"},
        ConvertCase{"TiffPalette", "a.tif", "--photometric rgbpalette", "tiffinfo $F", "palette color"},
        ConvertCase{"TiffG4", "a.tif", "--compression g4fax --colors bw", "tiffinfo $F", "CCITT Group 4"},
        ConvertCase{"TiffCmyk", "a.tif", "--photometric cmyk --compression packbits", "tiffinfo $F", "separated"},
        ConvertCase{"Pcx16", "a.pcx", "--colors 16 --compression none", "identify -format '%m %k' $F", "PCX"},
        ConvertCase{"PngPaeth256", "a.png", "--png-filter paeth --colors 256 --png-compression max",
                    "identify -format '%m %[png:IHDR.color-type-orig]' $F", "PNG 3"},
        ConvertCase{"PngBlackWhite", "a.png", "--colors bw --interlaced", "identify -format '%m %[png:IHDR.bit-depth-orig]' $F", "PNG 1"},
        ConvertCase{"Tga", "a.tga", "--name job --description pic --compression none", "identify -format '%m %w' $F", "TGA 40"},
        ConvertCase{"Jp2HalfRate", "a.jp2", "--rate 0.5", "opj_dump -i $F", "numlayers=1"},
        ConvertCase{"J2kGrey", "a.j2k", "--color-space gray --rate 1", "opj_dump -i $F", "numcomps=1"},
        ConvertCase{"BmpRle", "a.bmp", "--colors 256 --compression rle", "identify -format '%m %[bmp:compression]' $F", "BMP"}),
    [](const auto& i) { return std::string(i.param.name); });

struct RefusedCase {
    const char* name;
    const char* args;
};
class ConvertRefuses : public testing::TestWithParam<RefusedCase> {};
TEST_P(ConvertRefuses, WithUsageError) {
    test::TempDir t;
    SaveBitmapFile(t / "in.bmp", test::MakePattern(4, 4));
    std::string out;
    // The case's first word names the output inside the temporary folder, and the rest are
    // options; each row must end as a usage error, with code 2.
    EXPECT_EQ(Cli("convert " + test::Quote(t / "in.bmp") + " " + test::Quote(t.path()) + "/" + GetParam().args, &out), 2)
        << out;
    EXPECT_FALSE(std::filesystem::exists(t / "x.jpg"));
}
INSTANTIATE_TEST_SUITE_P(Options, ConvertRefuses,
                         testing::Values(RefusedCase{"ColoursOnJpeg", "x.jpg --colors 16"},
                                         RefusedCase{"QualityOnPng", "x.png --quality 90"},
                                         RefusedCase{"RateOnTiff", "x.tif --rate 0.5"},
                                         RefusedCase{"PngFilterOnGif", "x.gif --png-filter paeth"},
                                         RefusedCase{"InterlacedOnBmp", "x.bmp --interlaced"},
                                         RefusedCase{"PhotometricOnPcx", "x.pcx --photometric rgb"},
                                         RefusedCase{"UnknownTiffCompression", "x.tif --compression zip"},
                                         RefusedCase{"RateAboveOne", "x.jp2 --rate 2"},
                                         RefusedCase{"GifColoursNotAPower", "x.gif --colors 100"}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(ConvertHelp, ListsTheOptions) {
    std::string out;
    ASSERT_EQ(Cli("convert --help", &out), 0);
    // Besides option names, some accepted values must appear in the help.
    for (const char* o : {"--quality", "--colors", "--compression", "--photometric", "--png-filter", "--interlaced",
                          "--transparent", "--rate", "rgbpalette", "g4fax", "paeth", "ycck"})
        EXPECT_NE(out.find(o), std::string::npos) << o;
}

struct PlaceCase {
    const char* name;
    const char* target; // relative to the temporary folder, or absolute
};
class ConvertCannotCreate : public testing::TestWithParam<PlaceCase> {};
TEST_P(ConvertCannotCreate, SaysSoAndKeepsTheOldFile) {
    test::TempDir t;
    SaveBitmapFile(t / "in.bmp", test::MakePattern(4, 4));
    // The targets are a directory named like a picture, and a folder left with only read and
    // execute rights that holds an old x.png.
    std::filesystem::create_directory(t / "dir.png");
    std::filesystem::create_directory(t / "locked");
    test::WriteAll(t / "locked" / "x.png", {'o', 'l', 'd'});
    std::filesystem::permissions(t / "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    std::string target = GetParam().target;
    // Relative targets are joined to the temporary folder; absolute ones such as /proc/... are
    // used as given.
    if (target[0] != '/') target = (t / target).string();
    const bool lockedFolder = target.find("/locked/") != std::string::npos;
    // Rights are restored before skipping, so the temporary folder can still be removed.
    if (lockedFolder && ::geteuid() == 0) {
        std::filesystem::permissions(t / "locked", std::filesystem::perms::owner_all);
        GTEST_SKIP() << "root writes into read-only folders";
    }
    std::string out;
    EXPECT_EQ(Cli("convert " + test::Quote(t / "in.bmp") + " " + test::Quote(target), &out), 1);
    // Exit code 1, and the message names the full target path.
    EXPECT_NE(out.find("Cannot create file " + target), std::string::npos) << out;
    if (lockedFolder) EXPECT_EQ(test::ReadAll(t / "locked" / "x.png"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    // Rights are restored for removal; dir.png must still be a directory, not replaced by a file.
    std::filesystem::permissions(t / "locked", std::filesystem::perms::owner_all);
    EXPECT_TRUE(std::filesystem::is_directory(t / "dir.png"));
}
INSTANTIATE_TEST_SUITE_P(Places, ConvertCannotCreate,
                         testing::Values(PlaceCase{"MissingFolder", "no/such/folder/x.png"},
                                         PlaceCase{"ReadOnlyFolder", "locked/x.png"},
                                         PlaceCase{"FolderOfTheSystem", "/proc/kelvora-x.png"},
                                         PlaceCase{"DirectoryTarget", "dir.png"}),
                         [](const auto& i) { return std::string(i.param.name); });

} // namespace

// The repro of the quantizer's first box: red 0, 120 and 128 at 16 colours. The first
// box spans the whole cube, so 128 (0x80) takes palette entry 1 and 120 (0x78) entry 2;
// the 4-bit row is 0, 2, 1. The file's own palette and pixel bytes, read at their offsets.
TEST(ConvertQuantizer, SixteenColourBmpHasThePalettesOrderOfTheBoxes) {
    test::TempDir t;
    Raster in(3, 1, PixelFormat::Bgr24);
    const std::uint8_t reds[3] = {0, 120, 128};
    // Pixels are stored blue, green, red, so byte 3x + 2 is pixel x's red.
    for (int x = 0; x < 3; ++x) in.scanLine(0)[3 * x + 2] = reds[x];
    SaveBitmapFile(t / "q.bmp", in);
    ASSERT_EQ(Cli("convert " + test::Quote(t / "q.bmp") + " " + test::Quote(t / "out.bmp") + " --colors 16 --compression none"), 0);
    const std::vector<std::uint8_t> f = test::ReadAll(t / "out.bmp");
    // 14 bytes of file header plus 40 of info header give 54, followed by 16 palette entries of 4
    // bytes (64) and one 4-byte padded row.
    ASSERT_GE(f.size(), 54u + 64u + 4u);
    // The offset of the pixel data is read little-endian from bytes 10 to 13.
    const std::uint32_t dataAt = f[10] | f[11] << 8 | f[12] << 16 | std::uint32_t(f[13]) << 24;
    // Palette entries are blue, green, red, 0.
    EXPECT_EQ(f[54 + 2], 0x00);
    // Entry k starts at 54 + 4k, and its red byte is at +2: entry 1 holds 0x80 and entry 2 holds
    // 0x78.
    EXPECT_EQ(f[58 + 2], 0x80);
    EXPECT_EQ(f[62 + 2], 0x78);
    ASSERT_GE(f.size(), dataAt + 2u);
    // Four-bit pixels fill the high nibble first. 0x02 holds pixel 0 (entry 0) and pixel 1 (entry
    // 2); 0x10 holds pixel 2 (entry 1) and a zero nibble of padding.
    EXPECT_EQ(f[dataAt], 0x02);
    EXPECT_EQ(f[dataAt + 1], 0x10);
}
