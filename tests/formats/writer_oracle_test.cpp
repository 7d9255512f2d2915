// What the still-image writers produce, decoded by independent readers (libtiff and its
// tools, giflib, libpng and pngcheck, djpeg, opj_decompress, ImageMagick) and by our own
// picture loader, compared with the pixels the writer meant.
#include "core/stream.h"
#include "palette/black_white.h"
#include "formats/picture_loader.h"
#include "palette/quantizer.h"
#include "tests/formats/formats_test_util.h"
#include "formats/gif/gif_still_writer.h"
#include "formats/jpeg/jpeg_writer.h"
#include "formats/jpeg2000/j2k_writer.h"
#include "formats/pcx/pcx_writer.h"
#include "formats/png/png_writer.h"
#include "formats/tga/tga_writer.h"
#include "formats/tiff/tiff_writer.h"
#include "tests/gif/giflib_oracle.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <cmath>
#include <csetjmp>
#include <cstring>

namespace kv {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Black and white of the conversion's bits (0 black, 1 white), as the 1-bit files hold them.
Raster BlackWhiteExpected(const Raster& src) {
    const Raster bw = ConvertToBlackWhite(src);
    Raster out(src.width(), src.height());
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
            // A nonzero index in the converted picture gives white, zero gives black.
            const std::uint8_t v = bw.pixelIndex(x, y) ? 255 : 0;
            std::uint8_t* p = out.scanLine(y) + 3 * x;
            p[0] = p[1] = p[2] = v;
        }
    return out;
}
// Works on its own copy and turns every byte v into 255 - v.
Raster Inverted(Raster b) {
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < 3 * b.width(); ++x) b.scanLine(y)[x] = std::uint8_t(255 - b.scanLine(y)[x]);
    return b;
}
// The picture reduced to a palette of the given number of colours, expanded back to three bytes
// per pixel.
Raster QuantizedExpected(const Raster& src, int colours) { return test::As24(QuantizeToPalette(src, colours)); }

// Mean absolute difference per byte. A size mismatch returns 1e9 so any tolerance check fails.
// Example: 2 by 1 pictures that differ by 6 in one byte give 6 / 6 = 1.0.
double MeanDifference(const Raster& a, const Raster& b) {
    if (a.width() != b.width() || a.height() != b.height()) return 1e9;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < 3 * a.width(); ++x) sum += std::abs(a.scanLine(y)[x] - b.scanLine(y)[x]);
    return sum / (3.0 * a.width() * a.height());
}

// Decodes with the program's own loader, giving it the name together with the bytes and also using
// the name in the failure message, then converts the result to three bytes per pixel.
Raster OwnReader(const Bytes& file, const char* name) {
    PictureLoader io;
    Raster b;
    EXPECT_TRUE(io.loadFromMemory(name, file.data(), file.size(), b)) << name;
    return test::As24(b);
}

// A photograph-like picture: smooth gradients with a little noise, so the quantizers
// and the lossy codecs see what they are made for.
Raster Photo(int w, int h) {
    Raster b(w, h);
    // Fixed seed, so every run builds the same picture.
    unsigned s = 7;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Linear congruential step; unsigned wrap-around is well defined.
            s = s * 1103515245u + 12345u;
            std::uint8_t* p = b.scanLine(y) + 3 * x;
            // Blue follows a sine across x from 28 to 228, plus noise of 0 to 7 from the top three
            // bits.
            p[0] = std::uint8_t(std::clamp(int(128 + 100 * std::sin(x * 0.2)) + int(s >> 29), 0, 255));
            // Green ramps from 0 at the top to 255 at the bottom, plus noise of 0 to 3, and the
            // clamp holds it at 255. max(1, h - 1) avoids dividing by zero when there is one row.
            p[1] = std::uint8_t(std::clamp(y * 255 / std::max(1, h - 1) + int(s >> 30), 0, 255));
            // Red ramps along the diagonal, from 0 at the top left to 255 at the bottom right.
            p[2] = std::uint8_t((x + y) * 255 / std::max(1, w + h - 2));
        }
    return b;
}

// ---- TIFF: every compression x photometric x colours the dialog can set ----

Raster ReadWithLibtiff(const fs::path& path, std::uint16_t& photometric, std::uint16_t& compression) {
    // Reads through libtiff's RGBA interface, which converts any photometric to RGBA, and hands
    // photometric and compression back through the references. Returns an empty raster if the file
    // won't open or decode.
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (!t) return {};
    std::uint32_t w = 0, h = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(t, TIFFTAG_COMPRESSION, &compression);
    std::vector<std::uint32_t> rgba(std::size_t(w) * h);
    // Top-left orientation gives rows from the top, as the raster holds them.
    const int ok = TIFFReadRGBAImageOriented(t, w, h, rgba.data(), ORIENTATION_TOPLEFT, 0);
    // Closing before ok is tested releases the handle on both paths.
    TIFFClose(t);
    if (!ok) return {};
    Raster b{int(w), int(h)};
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::uint32_t v = rgba[y * w + x];
            std::uint8_t* p = b.scanLine(int(y)) + 3 * x;
            // Splits libtiff's packed pixel into red, green and blue, stores them in the raster's
            // blue-green-red order, and drops alpha.
            p[2] = std::uint8_t(TIFFGetR(v)), p[1] = std::uint8_t(TIFFGetG(v)), p[0] = std::uint8_t(TIFFGetB(v));
        }
    return b;
}

TEST(TiffOracle, EveryDialogCombinationDecodes) {
    // Silences libtiff's warnings for the unusual combinations below.
    TIFFSetWarningHandler(nullptr);
    test::TempDir dir;
    const Raster src = Photo(23, 13);
    const Raster bw = BlackWhiteExpected(src);
    // Five depth settings: 1, 4, 8 and 16 bits of one sample, and 8 bits of three.
    const int colourBits[5][2] = {{1, 1}, {4, 1}, {8, 1}, {16, 1}, {8, 3}};
    int checked = 0;
    // 9 compressions × 8 photometrics × 5 depths = 360 files, each of which must be written and
    // read back.
    for (int cm = 0; cm <= 8; ++cm)
        for (int ph = 0; ph <= 7; ++ph)
            for (const auto& cb : colourBits) {
                PictureParams p;
                p.tiffCompression = std::uint8_t(cm), p.tiffPhotometric = std::uint8_t(ph);
                p.bitsPerSample = cb[0], p.samplesPerPixel = cb[1];
                // CMYK always gets 8 bits of 4 samples, whatever depth the loop offers.
                if (TiffPhotometric(ph) == TiffPhotometric::Cmyk) p.bitsPerSample = 8, p.samplesPerPixel = 4;
                // Built before the write, so it shows the requested depth, not the resolved one.
                const std::string what = "compression " + std::to_string(cm) + " photometric " + std::to_string(ph) +
                                         " bits " + std::to_string(p.bitsPerSample) + "x" +
                                         std::to_string(p.samplesPerPixel);
                MemoryStream s;
                ASSERT_EQ(WriteTiff(s, src, p), 1) << what;
                // Every combination overwrites the same file.
                const fs::path file = dir / "t.tif";
                test::WriteAll(file, s.data());
                std::uint16_t photometric = 0, compression = 0;
                const Raster got = ReadWithLibtiff(file, photometric, compression);
                ASSERT_FALSE(got.empty()) << what;
                // The check follows the photometric libtiff reports, which is what the writer
                // resolved, not what was asked.
                switch (photometric) {
                case 0:
                // 0 and 1 are the two black-and-white forms, and both must match the 1-bit
                // conversion exactly.
                case 1: EXPECT_EQ(test::MaxDifference(got, bw), 0) << what; break;
                case 2: EXPECT_EQ(test::MaxDifference(got, src), 0) << what; break;
                // WriteTiff has written the resolved depth back into p, so a 4-bit palette is
                // compared with 16 colours and an 8-bit one with 256, each byte within 1.
                case 3: EXPECT_LE(test::MaxDifference(got, QuantizedExpected(src, 1 << p.bitsPerSample)), 1) << what; break;
                // CMYK must come back within 2 per byte.
                case 5: EXPECT_LE(test::MaxDifference(got, src), 2) << what; break;
                default: break; // CIE Lab: libtiff's own white point and scaling, accepted only
                }
                // Except for CIE Lab, the program's own reader must agree with libtiff within 2.
                if (photometric != 8) EXPECT_LE(test::MaxDifference(OwnReader(s.data(), "t.tif"), got), 2) << what;
                ++checked;
            }
    // Proves no combination was skipped.
    EXPECT_EQ(checked, 360);
}

struct TiffToolCase {
    const char* name;
    TiffCompression compression;
    TiffPhotometric photometric;
    int bits, samples;
};
class TiffTools : public testing::TestWithParam<TiffToolCase> {};
// Writes a 130 by 41 photo. tiffinfo -D must exit 0 and print nothing containing 'rror', which
// catches both 'Error' and 'error'. tiffcp then writes an uncompressed copy, and tiffcmp must find
// it equal to the original.
TEST_P(TiffTools, TiffinfoAndTiffcpAgree) {
    const auto& c = GetParam();
    test::TempDir dir;
    PictureParams p;
    p.tiffCompression = std::uint8_t(c.compression), p.tiffPhotometric = std::uint8_t(c.photometric);
    p.bitsPerSample = c.bits, p.samplesPerPixel = c.samples;
    MemoryStream s;
    ASSERT_EQ(WriteTiff(s, Photo(130, 41), p), 1);
    test::WriteAll(dir / "a.tif", s.data());
    std::string out;
    ASSERT_EQ(test::run("tiffinfo -D " + test::Quote(dir / "a.tif") + " 2>&1", &out), 0) << out;
    EXPECT_EQ(out.find("rror"), std::string::npos) << out;
    ASSERT_TRUE(test::Sh("tiffcp -c none " + test::Quote(dir / "a.tif") + " " + test::Quote(dir / "b.tif")));
    EXPECT_TRUE(test::Sh("tiffcmp " + test::Quote(dir / "a.tif") + " " + test::Quote(dir / "b.tif")));
}
INSTANTIATE_TEST_SUITE_P(
    Files, TiffTools,
    testing::Values(TiffToolCase{"Rgb", TiffCompression::Uncompressed, TiffPhotometric::Rgb, 8, 3},
                    TiffToolCase{"RgbLzwPredictor", TiffCompression::Lzw, TiffPhotometric::Rgb, 8, 3},
                    TiffToolCase{"RgbPackBits", TiffCompression::PackBits, TiffPhotometric::Rgb, 8, 3},
                    TiffToolCase{"Palette256Lzw", TiffCompression::Lzw, TiffPhotometric::RgbPalette, 8, 1},
                    TiffToolCase{"Palette16PackBits", TiffCompression::PackBits, TiffPhotometric::RgbPalette, 4, 1},
                    TiffToolCase{"Ccitt1D", TiffCompression::Ccitt1D, TiffPhotometric::BlackIsZero, 1, 1},
                    TiffToolCase{"G3OneD", TiffCompression::G3Fax1D, TiffPhotometric::BlackIsZero, 1, 1},
                    TiffToolCase{"G3TwoD", TiffCompression::G3Fax2D, TiffPhotometric::BlackIsZero, 1, 1},
                    TiffToolCase{"G4", TiffCompression::G4Fax, TiffPhotometric::BlackIsZero, 1, 1},
                    TiffToolCase{"CmykLzw", TiffCompression::Lzw, TiffPhotometric::Cmyk, 8, 4}),
    [](const auto& i) { return std::string(i.param.name); });

// ---- GIF through giflib ----

class GifOracle : public testing::TestWithParam<std::tuple<int, bool>> {};
// Runs over depths 1 to 8, each with and without interlacing.
TEST_P(GifOracle, GiflibGivesThePalettePixels) {
    const auto [bits, interlaced] = GetParam();
    const Raster src = Photo(37, 19);
    PictureParams p;
    p.bitsPerSample = bits, p.gifInterlaced = interlaced;
    // giflib 5.2 reads past the end of a comment extension without sub-blocks (the form
    // written when there are no comments), so the oracle gets a file with one.
    p.gifComments = {"kelvora"};
    MemoryStream s;
    ASSERT_TRUE(WriteGifStill(s, src, p));
    const test::OracleGif g = test::GiflibDecode(s.data());
    ASSERT_TRUE(g.ok) << g.error;
    ASSERT_EQ(g.images.size(), 1u);
    // The global table holds 2^bits entries of 3 bytes: 3 << bits, 768 for 8 bits.
    EXPECT_EQ(g.globalMap.size(), 3u << bits);
    EXPECT_EQ(g.images[0].interlaced, interlaced);
    // 1 bit expects the black-and-white conversion; other depths expect the picture reduced to
    // 2^bits colours.
    const Raster expected = bits == 1 ? BlackWhiteExpected(src) : QuantizedExpected(src, 1 << bits);
    Raster got(37, 19);
    for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 37; ++x) {
            // A table index, looked up as red, green, blue and stored blue, green, red.
            const int i = g.images[0].pixels[std::size_t(y) * 37 + x];
            std::uint8_t* q = got.scanLine(y) + 3 * x;
            q[2] = g.globalMap[3 * i], q[1] = g.globalMap[3 * i + 1], q[0] = g.globalMap[3 * i + 2];
        }
    // Both giflib and the own reader must match exactly.
    EXPECT_EQ(test::MaxDifference(got, expected), 0);
    EXPECT_EQ(test::MaxDifference(OwnReader(s.data(), "x.gif"), expected), 0);
}
// Range(1, 9) yields 1 through 8; with Bool() that makes 16 cases.
INSTANTIATE_TEST_SUITE_P(bits, GifOracle, testing::Combine(testing::Range(1, 9), testing::Bool()));

// ---- PNG through libpng, pngcheck and ImageMagick ----

struct PngRaw {
    int width = 0, height = 0, depth = 0, colourType = 0;
    // PLTE entries, empty if the file has none.
    std::vector<png_color> palette;
    Bytes rows; // raw samples, rows from the top
    // Set only after a whole read succeeds; the error path returns a default PngRaw, where it is
    // false.
    bool ok = false;
};
struct PngReadState {
    // Source bytes and read cursor for libpng's read callback.
    const Bytes* data;
    std::size_t pos = 0;
};
// Decodes with libpng without palette expansion or depth changes, so indices and packed 1-bit rows
// are checked as stored.
PngRaw ReadPngRaw(const Bytes& file) {
    PngRaw r;
    PngReadState st{&file};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng jumps back here on any error, including the short-read error the callback raises. The
    // structs are then destroyed and a result with ok false is returned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return PngRaw{};
    }
    // A captureless lambda converts to the plain function pointer libpng takes; it copies the next
    // n bytes and fails if fewer remain.
    png_set_read_fn(png, &st, [](png_structp p, png_bytep out, png_size_t n) {
        auto* s = static_cast<PngReadState*>(png_get_io_ptr(p));
        if (s->pos + n > s->data->size()) png_error(p, "short");
        std::memcpy(out, s->data->data() + s->pos, n);
        s->pos += n;
    });
    png_read_info(png, info);
    r.width = int(png_get_image_width(png, info));
    r.height = int(png_get_image_height(png, info));
    r.depth = png_get_bit_depth(png, info);
    r.colourType = png_get_color_type(png, info);
    png_colorp pal = nullptr;
    int n = 0;
    if (png_get_PLTE(png, info, &pal, &n)) r.palette.assign(pal, pal + n);
    // Enables de-interlacing so png_read_image returns whole rows for interlaced files too.
    // png_read_update_info has to follow before the row size is taken.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    r.rows.resize(rowBytes * std::size_t(r.height));
    std::vector<png_bytep> ptrs;
    // One pointer per row into a single buffer.
    for (int y = 0; y < r.height; ++y) ptrs.push_back(&r.rows[std::size_t(y) * rowBytes]);
    png_read_image(png, ptrs.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    r.ok = true;
    return r;
}

struct PngCase {
    const char* name;
    int bits, samples;
    bool interlaced;
    PngFilter filter;
};
class PngOracle : public testing::TestWithParam<PngCase> {};
TEST_P(PngOracle, LibpngPngcheckAndImageMagickAgree) {
    const auto& c = GetParam();
    const Raster src = Photo(45, 21);
    PictureParams p;
    p.bitsPerSample = c.bits, p.samplesPerPixel = c.samples, p.pngInterlaced = c.interlaced;
    p.pngFilter = std::uint8_t(c.filter);
    // Background given as blue 1, green 2, red 3.
    p.pngBackground = {1, 2, 3};
    MemoryStream s;
    ASSERT_TRUE(WritePng(s, src, p));
    const PngRaw r = ReadPngRaw(s.data());
    ASSERT_TRUE(r.ok);
    Raster got(r.width, r.height);
    Raster expected;
    // Three samples: colour type RGB, with rows of red, green, blue bytes taken as width × 3 long.
    if (c.samples == 3) {
        EXPECT_EQ(r.colourType, PNG_COLOR_TYPE_RGB);
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x) {
                const std::uint8_t* q = &r.rows[(std::size_t(y) * r.width + x) * 3];
                std::uint8_t* t = got.scanLine(y) + 3 * x;
                t[2] = q[0], t[1] = q[1], t[0] = q[2];
            }
        expected = src;
    } else if (c.bits == 1) {
        EXPECT_EQ(r.colourType, PNG_COLOR_TYPE_GRAY);
        EXPECT_EQ(r.depth, 1);
        // 1-bit rows pack 8 pixels per byte, most significant bit first. Width 45 gives 6 bytes
        // per row, and pixel 10 is bit 7 - 2 = 5 of byte 1.
        const std::size_t rowBytes = std::size_t(r.width + 7) / 8;
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x) {
                const bool white = (r.rows[std::size_t(y) * rowBytes + x / 8] >> (7 - x % 8)) & 1;
                std::uint8_t* t = got.scanLine(y) + 3 * x;
                t[0] = t[1] = t[2] = white ? 255 : 0;
            }
        expected = BlackWhiteExpected(src);
    } else {
        EXPECT_EQ(r.colourType, PNG_COLOR_TYPE_PALETTE);
        ASSERT_EQ(r.palette.size(), 256u);
        // Entry 0 is the background, so the blue 1, green 2, red 3 given above reads back as red
        // 3, green 2, blue 1.
        EXPECT_EQ(r.palette[0].red, 3);
        EXPECT_EQ(r.palette[0].green, 2);
        EXPECT_EQ(r.palette[0].blue, 1);
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x) {
                const int i = r.rows[std::size_t(y) * r.width + x];
                // No pixel may use entry 0.
                ASSERT_NE(i, 0) << "index 0 is the background";
                std::uint8_t* t = got.scanLine(y) + 3 * x;
                t[2] = r.palette[i].red, t[1] = r.palette[i].green, t[0] = r.palette[i].blue;
            }
        // With entry 0 taken, the picture gets the other 255 entries.
        expected = QuantizedExpected(src, 255);
    }
    EXPECT_EQ(test::MaxDifference(got, expected), 0);
    EXPECT_EQ(test::MaxDifference(OwnReader(s.data(), "x.png"), expected), 0);

    test::TempDir dir;
    test::WriteAll(dir / "x.png", s.data());
    // pngcheck runs only when installed, while the ImageMagick conversion below is required.
    if (test::HaveTool("pngcheck")) {
        std::string out;
        EXPECT_EQ(test::run("pngcheck " + test::Quote(dir / "x.png"), &out), 0) << out;
    }
    // The 8-bit PPM from ImageMagick must match exactly.
    ASSERT_TRUE(test::Sh("convert " + test::Quote(dir / "x.png") + " -depth 8 ppm:" + test::Quote(dir / "x.ppm")));
    EXPECT_EQ(test::MaxDifference(test::ReadRawPnm(dir / "x.ppm"), expected), 0);
}
INSTANTIATE_TEST_SUITE_P(Files, PngOracle,
                         testing::Values(PngCase{"Rgb", 8, 3, false, PngFilter::None},
                                         PngCase{"RgbInterlacedPaeth", 8, 3, true, PngFilter::Paeth},
                                         PngCase{"Palette256Sub", 8, 1, false, PngFilter::Sub},
                                         PngCase{"Palette256Interlaced", 8, 1, true, PngFilter::None},
                                         PngCase{"BlackWhite", 1, 1, false, PngFilter::None},
                                         PngCase{"BlackWhiteInterlaced", 1, 1, true, PngFilter::Paeth}),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- JPEG through djpeg and ImageMagick ----

struct JpegCase {
    const char* name;
    JpegColorSpace space;
    JpegDctMethod dct;
    bool progressive, optimal;
};
class JpegOracle : public testing::TestWithParam<JpegCase> {};
TEST_P(JpegOracle, DecodesCloseToTheSource) {
    const auto& c = GetParam();
    Raster src = Photo(48, 32);
    PictureParams p;
    // Quality is 95 in every case, and the checks below allow a mean difference below 3.
    p.jpegColorSpace = std::uint8_t(c.space), p.jpegQuality = 95, p.jpegDctMethod = std::uint8_t(c.dct);
    p.jpegProgressive = c.progressive, p.jpegOptimalHuffman = c.optimal;
    MemoryStream s;
    ASSERT_TRUE(WriteJpeg(s, src, p));
    test::TempDir dir;
    test::WriteAll(dir / "x.jpg", s.data());
    const bool grey = c.space == JpegColorSpace::GrayScale;
    if (grey) {
        // Compare against the grey the library computes from RGB.
        for (int y = 0; y < src.height(); ++y)
            for (int x = 0; x < src.width(); ++x) {
                std::uint8_t* q = src.scanLine(y) + 3 * x;
                // Rounded weights on red (q[2]), green and blue.
                const int g = int(std::lround(0.299 * q[2] + 0.587 * q[1] + 0.114 * q[0]));
                q[0] = q[1] = q[2] = std::uint8_t(g);
            }
    }
    const bool fourComponents = c.space == JpegColorSpace::Cmyk || c.space == JpegColorSpace::Ycck;
    // djpeg runs only for the one- and three-component spaces. CMYK and YCCK are checked through
    // ImageMagick and the own reader.
    if (!fourComponents) {
        ASSERT_TRUE(test::Sh("djpeg -pnm -outfile " + test::Quote(dir / "d.pnm") + " " + test::Quote(dir / "x.jpg")));
        EXPECT_LT(MeanDifference(test::ReadRawPnm(dir / "d.pnm"), src), 3.0);
    }
    // The conversion to sRGB lets the four-component files be compared with the RGB source too.
    ASSERT_TRUE(test::Sh("convert " + test::Quote(dir / "x.jpg") + " -colorspace sRGB -depth 8 ppm:" +
                         test::Quote(dir / "m.ppm")));
    EXPECT_LT(MeanDifference(test::ReadRawPnm(dir / "m.ppm"), src), 3.0);
    EXPECT_LT(MeanDifference(OwnReader(s.data(), "x.jpg"), src), 3.0);
}
INSTANTIATE_TEST_SUITE_P(
    Files, JpegOracle,
    testing::Values(JpegCase{"YCbCr", JpegColorSpace::YCbCr, JpegDctMethod::IntegerSlow, false, false},
                    JpegCase{"RgbFastProgressive", JpegColorSpace::Rgb, JpegDctMethod::IntegerFast, true, false},
                    JpegCase{"GreyFloatOptimal", JpegColorSpace::GrayScale, JpegDctMethod::Float, false, true},
                    JpegCase{"Cmyk", JpegColorSpace::Cmyk, JpegDctMethod::IntegerSlow, false, false},
                    JpegCase{"Ycck", JpegColorSpace::Ycck, JpegDctMethod::IntegerSlow, true, true}),
    [](const auto& i) { return std::string(i.param.name); });

// ---- JPEG 2000 through opj_decompress ----

struct J2kCase {
    const char* name;
    J2kContainer container;
    J2kColorSpace space;
    double rate;
    // Largest mean difference allowed against the source.
    double meanTolerance;
};
class J2kOracle : public testing::TestWithParam<J2kCase> {};
TEST_P(J2kOracle, OpjDecompressReadsIt) {
    const auto& c = GetParam();
    Raster src = Photo(40, 24);
    PictureParams p;
    p.j2kColorSpace = std::uint8_t(c.space), p.j2kRate = c.rate;
    MemoryStream s;
    ASSERT_TRUE(WriteJ2k(s, src, p, c.container));
    test::TempDir dir;
    // The file extension follows the container.
    const std::string ext = c.container == J2kContainer::Jp2File ? ".jp2" : ".j2k";
    const bool grey = c.space == J2kColorSpace::GrayScale;
    test::WriteAll(dir / ("x" + ext), s.data());
    // Grey decodes to PGM, colour to PPM.
    const fs::path out = dir / (grey ? "d.pgm" : "d.ppm");
    ASSERT_TRUE(test::Sh("opj_decompress -quiet -i " + test::Quote(dir / ("x" + ext)) + " -o " + test::Quote(out) +
                         " >/dev/null 2>&1"));
    if (grey)
        for (int y = 0; y < src.height(); ++y)
            for (int x = 0; x < src.width(); ++x) {
                std::uint8_t* q = src.scanLine(y) + 3 * x;
                // Integer weights 21, 71 and 8 per hundred on red, green and blue. Red 200, green
                // 100, blue 50 gives (4200 + 7100 + 400) / 100 = 117.
                q[0] = q[1] = q[2] = std::uint8_t((21 * q[2] + 71 * q[1] + 8 * q[0]) / 100);
            }
    const Raster got = test::ReadRawPnm(out);
    EXPECT_LE(MeanDifference(got, src), c.meanTolerance);
    // The own reader is compared with opj_decompress's output, not with the source.
    EXPECT_LE(MeanDifference(OwnReader(s.data(), ("x" + ext).c_str()), got), 0.5);
    // Below rate 1 the file may not exceed rate × 3 × 40 × 24 raw bytes plus 300: 1740 bytes at
    // 0.5, 588 at 0.1.
    if (c.rate < 1.0) EXPECT_LE(double(s.data().size()), c.rate * 3 * 40 * 24 + 300);
}
// Rate 1.0 cases must be lossless, so their tolerance is 0.
INSTANTIATE_TEST_SUITE_P(
    Files, J2kOracle,
    testing::Values(J2kCase{"Jp2Lossless", J2kContainer::Jp2File, J2kColorSpace::Rgb, 1.0, 0.0},
                    J2kCase{"Jp2HalfRate", J2kContainer::Jp2File, J2kColorSpace::YCbCr, 0.5, 2.0},
                    J2kCase{"CodestreamGrey", J2kContainer::Codestream, J2kColorSpace::GrayScale, 1.0, 0.0},
                    J2kCase{"CodestreamTenthRate", J2kContainer::Codestream, J2kColorSpace::Rgb, 0.1, 8.0}),
    [](const auto& i) { return std::string(i.param.name); });

// ---- PCX and TGA through ImageMagick and FFmpeg ----

struct PaletteFileCase {
    const char* name;
    int bits, samples;
    bool compressed;
};
class PcxOracle : public testing::TestWithParam<PaletteFileCase> {};
TEST_P(PcxOracle, ImageMagickReadsIt) {
    const auto& c = GetParam();
    const Raster src = Photo(33, 17);
    PictureParams p;
    // The boolean becomes compression 1 or 0.
    p.bitsPerSample = c.bits, p.samplesPerPixel = c.samples, p.pcxCompression = c.compressed ? 1 : 0;
    MemoryStream s;
    ASSERT_TRUE(WritePcx(s, src, p));
    Raster expected = src;
    // 1 bit expects the black-and-white conversion, one sample the picture reduced to 2^bits
    // colours, and three samples the source unchanged.
    if (c.bits == 1) expected = BlackWhiteExpected(src);
    else if (c.samples == 1) expected = QuantizedExpected(src, 1 << c.bits);
    test::TempDir dir;
    test::WriteAll(dir / "x.pcx", s.data());
    ASSERT_TRUE(test::Sh("convert " + test::Quote(dir / "x.pcx") + " -depth 8 ppm:" + test::Quote(dir / "x.ppm")));
    // ImageMagick 6 shows 1-bit PCX files inverted.
    EXPECT_EQ(test::MaxDifference(test::ReadRawPnm(dir / "x.ppm"), c.bits == 1 ? Inverted(expected) : expected), 0);
    // The own reader must match without any inversion.
    EXPECT_EQ(test::MaxDifference(OwnReader(s.data(), "x.pcx"), expected), 0);
}
INSTANTIATE_TEST_SUITE_P(Files, PcxOracle,
                         testing::Values(PaletteFileCase{"BlackWhiteRle", 1, 1, true},
                                         PaletteFileCase{"SixteenPlain", 4, 1, false},
                                         PaletteFileCase{"SixteenRle", 4, 1, true},
                                         PaletteFileCase{"Palette256Rle", 8, 1, true},
                                         PaletteFileCase{"TrueColourRle", 8, 3, true},
                                         PaletteFileCase{"TrueColourPlain", 8, 3, false}),
                         [](const auto& i) { return std::string(i.param.name); });

class TgaOracle : public testing::TestWithParam<PaletteFileCase> {};
TEST_P(TgaOracle, FfmpegReadsIt) {
    const auto& c = GetParam();
    const Raster src = Photo(33, 17);
    PictureParams p;
    p.bitsPerSample = c.bits, p.samplesPerPixel = c.samples, p.tgaCompressed = c.compressed;
    p.tgaDescription = "a picture";
    MemoryStream s;
    ASSERT_TRUE(WriteTga(s, src, p));
    Raster expected = src;
    // One sample expects the picture reduced to 2^bits colours; three samples expect the source.
    if (c.samples == 1) expected = QuantizedExpected(src, 1 << c.bits);
    test::TempDir dir;
    test::WriteAll(dir / "x.tga", s.data());
    // FFmpeg follows the origin bits of the header (ImageMagick 6 does not).
    ASSERT_TRUE(test::Sh("ffmpeg -loglevel error -y -i " + test::Quote(dir / "x.tga") + " -pix_fmt rgb24 " +
                         test::Quote(dir / "x.ppm")));
    // FFmpeg's RGB output must match exactly.
    EXPECT_EQ(test::MaxDifference(test::ReadRawPnm(dir / "x.ppm"), expected), 0);
    EXPECT_EQ(test::MaxDifference(OwnReader(s.data(), "x.tga"), expected), 0);
}
INSTANTIATE_TEST_SUITE_P(Files, TgaOracle,
                         testing::Values(PaletteFileCase{"Palette256Rle", 8, 1, true},
                                         PaletteFileCase{"Palette256Plain", 8, 1, false},
                                         PaletteFileCase{"TrueColourRle", 8, 3, true},
                                         PaletteFileCase{"TrueColourPlain", 8, 3, false}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(TgaBlackWhite, OwnReaderReadsTheOneBitGreyFile) {
    // ImageMagick and FFmpeg accept grey TGA files of 8 bits only; ours reads the 1-bit form.
    const Raster src = Photo(33, 17);
    PictureParams p;
    p.bitsPerSample = 1, p.samplesPerPixel = 1;
    MemoryStream s;
    ASSERT_TRUE(WriteTga(s, src, p));
    // The 1-bit grey file must decode exactly to the black-and-white conversion.
    EXPECT_EQ(test::MaxDifference(OwnReader(s.data(), "x.tga"), BlackWhiteExpected(src)), 0);
}

} // namespace
} // namespace kv
