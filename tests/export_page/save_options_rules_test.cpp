// The save-parameters rules without widgets: colour tables, the TIFF lists' coupling,
// OK's copy, the uncompressed size, the counting stream and the preview computation.
#include "core/stream.h"
#include "export/save_options.h"
#include "formats/jpeg2000/j2k_reader.h"
#include "formats/picture_writers.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <set>

using namespace kv;

namespace {

// One row of the colour-choice table: the export page, the position chosen in that page's colour
// list, and the bits per sample and sample count that ColorChoiceLayout must return for it. The
// name becomes the generated test's name.
struct LayoutRow {
    const char* name;
    ExportFormat page;
    int position;
    SampleLayout expected;
};

// Each LayoutRow runs as its own named test, so one wrong page/position pair fails alone.
class ColorChoiceTable : public ::testing::TestWithParam<LayoutRow> {};

TEST_P(ColorChoiceTable, GivesBitsAndSamples) {
    const LayoutRow& row = GetParam();
    // Each page has its own list, so the same position gives different layouts. Position 3 is 16
    // bits × 1 sample on the TIFF page but 5 bits × 3 samples on the BMP page. BMP position 5
    // still gives 8 bits × 3 samples.
    EXPECT_EQ(ColorChoiceLayout(row.page, row.position), row.expected);
}

// The last lambda turns each row's name into the test name, so the names must be unique and usable
// as identifiers.
INSTANTIATE_TEST_SUITE_P(
    Pages, ColorChoiceTable,
    ::testing::Values(LayoutRow{"TiffBlackWhite", ExportFormat::Tiff, 0, {1, 1}},
                      LayoutRow{"Tiff65536", ExportFormat::Tiff, 3, {16, 1}},
                      LayoutRow{"Tiff16M", ExportFormat::Tiff, 4, {8, 3}},
                      LayoutRow{"Bmp65536", ExportFormat::Bmp, 3, {5, 3}},
                      LayoutRow{"Bmp16M32bitWritesTwentyFourBits", ExportFormat::Bmp, 5, {8, 3}},
                      LayoutRow{"Pcx16", ExportFormat::Pcx, 1, {4, 1}},
                      LayoutRow{"Pcx16M", ExportFormat::Pcx, 3, {8, 3}},
                      LayoutRow{"Png256", ExportFormat::Png, 1, {8, 1}},
                      LayoutRow{"TgaBlackWhite", ExportFormat::Tga, 0, {1, 1}},
                      LayoutRow{"GifFourColours", ExportFormat::Gif, 1, {2, 1}},
                      LayoutRow{"Gif256", ExportFormat::Gif, 7, {8, 1}},
                      LayoutRow{"J2kGray", ExportFormat::Jpeg2000, 0, {8, 1}},
                      LayoutRow{"J2kYCbCr", ExportFormat::Jpeg2000, 2, {8, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

// The colours position comes first and the photometric position second. Photometric 5 (CMYK) gives
// 8 bits × 4 samples whether colours is 0 or 4. Photometric 3 (palette) with colours 1 (16) gives
// 4 bits × 1 sample.
TEST(TiffLayout, CmykOverridesTheColours) {
    EXPECT_EQ(TiffLayout(0, 5), (SampleLayout{8, 4}));
    EXPECT_EQ(TiffLayout(4, 5), (SampleLayout{8, 4}));
    EXPECT_EQ(TiffLayout(1, 3), (SampleLayout{4, 1}));
}

// Positions: photometric 0 WHITEISZERO, 1 BLACKISZERO, 2 RGB, 3 RGBPALETTE, 4 TRANSPMASK,
// 5 CMYK, 6 YCBCR, 7 CIELAB; colours 0 B/W, 1 16, 2 256, 3 65536, 4 16M.
struct CouplingRow {
    const char* name;
    int changed;  // the position chosen
    int other;    // the other list's position before
    int expected; // the other list's position after
};

// A new colours position may move the photometric list. B/W moves RGB to BlackIsZero but keeps
// WhiteIsZero. 16 always moves it to palette. 256 moves RGB or CMYK to palette but keeps grey.
// 65536 and 16M leave it as it was.
class PhotometricAfterColors : public ::testing::TestWithParam<CouplingRow> {};
TEST_P(PhotometricAfterColors, Adjusts) {
    EXPECT_EQ(TiffPhotometricAfterColors(GetParam().changed, GetParam().other), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Rows, PhotometricAfterColors,
                         ::testing::Values(CouplingRow{"BlackWhiteFromRgb", 0, 2, 1},
                                           CouplingRow{"BlackWhiteKeepsWhiteIsZero", 0, 0, 0},
                                           CouplingRow{"SixteenAlwaysPalette", 1, 0, 3},
                                           CouplingRow{"Colours256FromRgb", 2, 2, 3},
                                           CouplingRow{"Colours256FromCmyk", 2, 5, 3},
                                           CouplingRow{"Colours256KeepsGray", 2, 1, 1},
                                           CouplingRow{"Colours65536NoChange", 3, 6, 6},
                                           CouplingRow{"Colours16MNoChange", 4, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// This is the reverse coupling. Grey (0 or 1) moves 16M down to 256 but keeps B/W. RGB, CMYK and
// CIELAB move colours to 16M. Palette moves it to 256. The transparency mask leaves colours alone.
class ColorsAfterPhotometric : public ::testing::TestWithParam<CouplingRow> {};
TEST_P(ColorsAfterPhotometric, Adjusts) {
    EXPECT_EQ(TiffColorsAfterPhotometric(GetParam().changed, GetParam().other), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Rows, ColorsAfterPhotometric,
                         ::testing::Values(CouplingRow{"GrayKeepsBlackWhite", 1, 0, 0},
                                           CouplingRow{"GrayFrom16M", 0, 4, 2},
                                           CouplingRow{"RgbTo16M", 2, 0, 4},
                                           CouplingRow{"CmykTo16M", 5, 1, 4},
                                           CouplingRow{"CieLabTo16M", 7, 2, 4},
                                           CouplingRow{"PaletteTo256", 3, 4, 2},
                                           CouplingRow{"TransparencyMaskNoChange", 4, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A stored TIFF layout, given as bits, samples and photometric, and the colours position
// TiffColorsOnFill must show when the page is filled from it.
struct FillRow {
    const char* name;
    int bits, samples, photometric;
    int expected;
};
class TiffColorsOnFillTable : public ::testing::TestWithParam<FillRow> {};
TEST_P(TiffColorsOnFillTable, ShowsTheList) {
    const FillRow& r = GetParam();
    EXPECT_EQ(TiffColorsOnFill(r.bits, r.samples, r.photometric), r.expected);
}
// An 8-bit RGB layout shows 16M, and a 4-bit palette shows 16. A 1-bit palette shows 16M rather
// than B/W. CMYK shows 16M, 1-bit grey shows B/W, and 16-bit grey shows 256.
INSTANTIATE_TEST_SUITE_P(Rows, TiffColorsOnFillTable,
                         ::testing::Values(FillRow{"DefaultsRgb16M", 8, 3, 2, 4},
                                           FillRow{"PaletteSixteen", 4, 1, 3, 1},
                                           FillRow{"PaletteBlackWhiteShows16M", 1, 1, 3, 4},
                                           FillRow{"CmykAlways16M", 8, 4, 5, 4},
                                           FillRow{"GrayOneBit", 1, 1, 0, 0},
                                           FillRow{"GraySixteenBits", 16, 1, 1, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// StoreSaveOptions writes only the named page's block of ExportSettings. The JPEG quality 3 and
// TIFF photometric CieLab already in out must survive the BMP store.
TEST(StoreSaveOptions, WritesOnlyThePageFields) {
    SaveOptionsSettings v;
    v.bmp.colors = 5;
    v.bmp.rle = true;
    v.jpeg.quality = 90;
    ExportSettings out;
    out.jpeg.quality = 3;
    out.tiff.photometric = TiffPhotometric::CieLab;
    StoreSaveOptions(ExportFormat::Bmp, v, out);
    // BMP colours position 5 is stored as 8 bits × 3 samples, the same layout as the Bmp16M32bit
    // row of the table above.
    EXPECT_EQ(LayoutOf(out.bmp), (SampleLayout{8, 3}));
    EXPECT_TRUE(out.bmp.rle);
    EXPECT_EQ(out.jpeg.quality, 3);
    EXPECT_EQ(out.tiff.photometric, TiffPhotometric::CieLab);

    StoreSaveOptions(ExportFormat::Jpeg, v, out);
    EXPECT_EQ(out.jpeg.quality, 90);
    // v.jpeg.colorSpace was never set, so YCbCr is what a default SaveOptionsSettings carries onto
    // the JPEG block.
    EXPECT_EQ(out.jpeg.colorSpace, JpegColorSpace::YCbCr);
    // Storing a later page leaves the BMP colours written by the earlier store untouched.
    EXPECT_EQ(out.bmp.colors, 5);

    v.gif.colors = 2;
    StoreSaveOptions(ExportFormat::Gif, v, out);
    // GIF colours position 2 gives 3 bits per sample, between position 1's 2 bits and position 7's
    // 8 bits in the table.
    EXPECT_EQ(LayoutOf(out.gif).bitsPerSample, 3);
    // After the GIF store, the whole BMP block still equals what v holds.
    EXPECT_EQ(out.bmp, v.bmp);
}

// Rows are padded to a multiple of four bytes. 320 pixels × 3 bytes is 960, already padded, and ×
// 240 rows gives 230400. 33 one-bit pixels need 5 bytes, padded to 8, and × 2 rows gives 16. An
// Indexed8 picture is counted at 24 bits: 3 × 3 = 9 bytes, padded to 12, × 2 rows gives 24.
TEST(UncompressedSize, PadsRowsToFourBytes) {
    EXPECT_EQ(UncompressedSize(Raster(320, 240)), 230400u);
    EXPECT_EQ(UncompressedSize(Raster(33, 2, PixelFormat::Indexed1)), 16u);
    EXPECT_EQ(UncompressedSize(Raster(3, 2, PixelFormat::Indexed8)), 24u); // counted at 24 bits
}

// Writing 10 bytes and seeking to 100 makes the size 100, though nothing was written there. One
// more byte makes it 101. Seeking back to 0 and writing 5 moves the position to 5 while the size
// stays 101.
TEST(CountingStream, SizeIsTheHighestPositionReached) {
    CountingStream s;
    const char bytes[10] = {};
    s.write(bytes, 10);
    s.seek(100);
    EXPECT_EQ(s.size(), 100u);
    s.write(bytes, 1);
    s.seek(0);
    s.write(bytes, 5);
    EXPECT_EQ(s.size(), 101u);
    EXPECT_EQ(s.position(), 5u);
}

class Preview : public ::testing::Test {
protected:
    // Every Preview test starts from this 97 × 61 pattern.
    Raster source = test::MakePattern(97, 61, 3);
};

// The size shown is that of the file an export with the OK'd settings writes (the JPEG
// 2000 page alone shows its bare codestream).
struct SizeRow {
    const char* name;
    ExportFormat page;
    // Changes a default SaveOptionsSettings into the case under test.
    std::function<void(SaveOptionsSettings&)> choose;
};
class PreviewSize : public Preview, public ::testing::WithParamInterface<SizeRow> {};

// The real export runs the same settings through StoreSaveOptions and ApplyExportSettings into
// fresh PictureParams. It then writes with the page's own writer into memory. The preview must
// report exactly that byte count and keep the source's width and height.
TEST_P(PreviewSize, EqualsTheExportedFile) {
    SaveOptionsSettings v;
    GetParam().choose(v);
    // Empty parameters stand for a source with no palette.
    const PictureParams fresh;
    const PreviewResult r = ComputeSavePreview(GetParam().page, v, source, fresh);
    ExportSettings settings;
    StoreSaveOptions(GetParam().page, v, settings);
    PictureParams exported;
    ApplyExportSettings(GetParam().page, settings, exported);
    MemoryStream m;
    ASSERT_TRUE(WritePicture(m, ExportFormatRowOf(GetParam().page).writer, source, exported));
    EXPECT_EQ(r.compressedSize, m.size());
    EXPECT_EQ(r.picture.width(), source.width());
    EXPECT_EQ(r.picture.height(), source.height());
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PreviewSize,
    ::testing::Values(SizeRow{"JpegDefaults", ExportFormat::Jpeg, [](SaveOptionsSettings&) {}},
                      SizeRow{"JpegProgressiveGray", ExportFormat::Jpeg,
                              [](SaveOptionsSettings& v) { v.jpeg.progressive = true, v.jpeg.colorSpace = JpegColorSpace::GrayScale; }},
                      SizeRow{"TiffLzwPalette", ExportFormat::Tiff,
                              [](SaveOptionsSettings& v) {
                                  // The comma operator chains the assignments into one statement.
                                  // TIFF colours position 2 is 256 and photometric position 3 is
                                  // RGBPALETTE, so this writes an LZW palette file.
                                  v.tiff.compression = TiffCompression::Lzw,
                                  v.tiff.photometric = TiffPhotometric::RgbPalette, v.tiff.colors = 2;
                              }},
                      SizeRow{"GifSixteen", ExportFormat::Gif, [](SaveOptionsSettings& v) { v.gif.colors = 3; }},
                      SizeRow{"BmpRle256", ExportFormat::Bmp,
                              [](SaveOptionsSettings& v) { v.bmp.colors = 2, v.bmp.rle = true; }},
                      SizeRow{"PcxBlackWhite", ExportFormat::Pcx, [](SaveOptionsSettings& v) { v.pcx.colors = 0; }},
                      SizeRow{"PngInterlaced", ExportFormat::Png, [](SaveOptionsSettings& v) { v.png.interlaced = true; }},
                      SizeRow{"TgaUncompressed256", ExportFormat::Tga,
                              [](SaveOptionsSettings& v) { v.tga.compressed = false, v.tga.colors = 1; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Preview, Jpeg2000ShowsTheBareCodestream) {
    SaveOptionsSettings v;
    const PreviewResult r = ComputeSavePreview(ExportFormat::Jpeg2000, v, source, PictureParams());
    PictureParams p;
    p.j2kRate = 0.5;
    // Colour space 2 is the position that the J2kYCbCr table row maps to 8 bits × 3 samples.
    p.j2kColorSpace = 2;
    MemoryStream codestream, file;
    ASSERT_TRUE(WritePicture(codestream, OutputFormat::J2k, source, p));
    ASSERT_TRUE(WritePicture(file, OutputFormat::Jp2, source, p));
    EXPECT_EQ(r.compressedSize, codestream.size());
    EXPECT_NE(codestream.data(), file.data());
    PictureParams read;
    EXPECT_TRUE(r.picture.samePixels(DecodeJpeg2000(codestream.data().data(), codestream.data().size(), true, read)));
}

// PNG 16M (position 2) drops the source's one-entry palette. PNG 256 (position 1) builds a new
// palette of 3 to 256 entries that covers every preview pixel. TIFF 8-bit grey drops the palette
// and gives grey pixels.
TEST_F(Preview, PaletteKeptDroppedOrLeft) {
    PictureParams withPalette;
    withPalette.palette = {BgrTriple{1, 2, 3}};
    withPalette.paletteCount = 1;
    SaveOptionsSettings v;
    v.png.colors = 2; // 16M: no palette
    EXPECT_EQ(ComputeSavePreview(ExportFormat::Png, v, source, withPalette).params.paletteCount, 0);
    v.png.colors = 1; // 256
    const PreviewResult png = ComputeSavePreview(ExportFormat::Png, v, source, withPalette);
    EXPECT_GT(png.params.paletteCount, 2);
    EXPECT_LE(png.params.paletteCount, 256);
    std::set<Rgb> inPalette;
    // Palette entries are BgrTriple, so they are rebuilt as Rgb to compare with pixelColor.
    for (const BgrTriple& c : png.params.palette) inPalette.insert(MakeRgb(c.red, c.green, c.blue));
    for (int y = 0; y < png.picture.height(); ++y)
        for (int x = 0; x < png.picture.width(); ++x) ASSERT_TRUE(inPalette.count(png.picture.pixelColor(x, y)));

    v.tiff.photometric = TiffPhotometric::BlackIsZero, v.tiff.colors = 2; // 8-bit grey
    const PreviewResult tiff = ComputeSavePreview(ExportFormat::Tiff, v, source, withPalette);
    EXPECT_EQ(tiff.params.paletteCount, 0);
    const Rgb c = tiff.picture.pixelColor(5, 5);
    // A grey pixel has equal red, green and blue. Only the one at (5, 5) is sampled.
    EXPECT_TRUE(RedOf(c) == GreenOf(c) && GreenOf(c) == BlueOf(c));
}

// Black and white by the 8 x 8 ordered dither: (21 r + 71 g + 8 b) div 400 against the
// entry [x mod 8][y mod 8], white when above it. For row 0 those entries are 0, 48, 12, 60
// (read the other way round they would be 0, 32, 8, 40).
TEST(ReduceToColors, OrderedDitherToBlackAndWhite) {
    Raster grey(4, 1);
    grey.canvas().setPixel(0, 0, MakeRgb(10, 10, 10));    // v 2 > 0: white
    grey.canvas().setPixel(1, 0, MakeRgb(140, 140, 140)); // v 35, not above 48: black
    grey.canvas().setPixel(2, 0, MakeRgb(255, 255, 255)); // v 63 > 12: white
    grey.canvas().setPixel(3, 0, MakeRgb(200, 200, 200)); // v 50, not above 60: black
    PictureParams kept;
    // The raster is reduced in place. The palette actually used is recorded in kept: black first,
    // then white.
    ReduceToColors(grey, 2, kept);
    EXPECT_EQ(grey.pixelColor(0, 0), kWhite);
    EXPECT_EQ(grey.pixelColor(1, 0), kBlack);
    EXPECT_EQ(grey.pixelColor(2, 0), kWhite);
    EXPECT_EQ(grey.pixelColor(3, 0), kBlack);
    EXPECT_EQ(kept.palette, (std::vector<BgrTriple>{{0, 0, 0}, {255, 255, 255}}));
    EXPECT_EQ(kept.paletteCount, 2);
}

// A picture of exactly two colours keeps them, darker first, as the 1-bit writers do.
TEST(ReduceToColors, TwoColourPictureKeepsItsColours) {
    Raster picture(2, 1);
    picture.canvas().setPixel(0, 0, MakeRgb(255, 0, 0));
    picture.canvas().setPixel(1, 0, MakeRgb(0, 0, 255));
    PictureParams kept;
    // With no more colours than allowed, no dithering happens, so both pixels keep their exact
    // colours.
    ReduceToColors(picture, 2, kept);
    EXPECT_EQ(picture.pixelColor(0, 0), MakeRgb(255, 0, 0));
    EXPECT_EQ(picture.pixelColor(1, 0), MakeRgb(0, 0, 255));
    EXPECT_EQ(kept.palette, (std::vector<BgrTriple>{{255, 0, 0}, {0, 0, 255}}));
}

// During the JPEG preview, the bar reports values up to exactly 50 and ends at 0.
TEST_F(Preview, ProgressFillsHalfWritingAndStopsOnAbort) {
    std::vector<int> bar;
    PreviewProgress progress;
    progress.bar = [&](int p) { bar.push_back(p); };
    ComputeSavePreview(ExportFormat::Jpeg, SaveOptionsSettings{}, source, PictureParams(), progress);
    ASSERT_FALSE(bar.empty());
    EXPECT_EQ(*std::max_element(bar.begin(), bar.end()), 50);
    EXPECT_EQ(bar.back(), 0);

    // The abort flag is already true before the PNG preview starts, so its result must report
    // aborted.
    std::atomic<bool> abort{true};
    progress.abort = &abort;
    EXPECT_TRUE(ComputeSavePreview(ExportFormat::Png, SaveOptionsSettings{}, source, PictureParams(), progress).aborted);
}

} // namespace
