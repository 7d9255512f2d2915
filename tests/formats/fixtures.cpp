// The fixture table: pictures written by ImageMagick, libtiff's tiffcp, OpenJPEG's
// opj_compress and libjpeg, each with the tool that decodes it independently.
#include "tests/formats/fixtures.h"

#include "tests/formats/formats_test_util.h"
#include "tests/support/test_support.h"

#include <jpeglib.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

namespace kv::test {

namespace {

// Grey rows thresholded with a gradient, so the bilevel source has long and short runs.
Raster source() { return MakePattern(kSourceWidth, kSourceHeight, 7); }

// Replaces every {name} placeholder with its value from vars. The search starts again at the front
// after each replacement, so a placeholder used several times, like {out} in the tiffcp rows, is
// replaced everywhere. A placeholder with no entry in vars stays as written.
std::string Expand(std::string s, const std::map<std::string, std::string>& vars) {
    for (const auto& [k, v] : vars) {
        const std::string key = "{" + k + "}";
        for (std::size_t p; (p = s.find(key)) != std::string::npos;) s.replace(p, key.size(), v);
    }
    return s;
}

// A CMYK picture written by libjpeg in the YCCK colour space (ImageMagick writes plain
// CMYK), with the Adobe marker libjpeg adds for four-component files.
void WriteYcckJpeg(const std::filesystem::path& out) {
    const Raster src = source();
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    // libjpeg's standard error manager ends the process on a fatal error, so none of the calls
    // below return a status to check.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    FILE* f = std::fopen(out.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot create " + out.string());
    jpeg_stdio_dest(&c, f);
    c.image_width = JDIMENSION(src.width());
    c.image_height = JDIMENSION(src.height());
    // The input is declared as four-component CMYK before jpeg_set_defaults, because that call
    // reads in_color_space to pick its defaults. jpeg_set_colorspace then sets the stored space to
    // YCCK, so libjpeg converts each CMYK row while compressing.
    c.input_components = 4;
    c.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_set_colorspace(&c, JCS_YCCK);
    // TRUE forces baseline quantisation tables. The lossy result is why this row's oracle allows a
    // tolerance of 2.
    jpeg_set_quality(&c, 95, TRUE);
    jpeg_start_compress(&c, TRUE);
    // One row holds four samples per pixel, which is 92 bytes for the 23-pixel source.
    std::vector<JSAMPLE> row(std::size_t(src.width()) * 4);
    while (c.next_scanline < c.image_height) {
        const std::uint8_t* s = src.scanLine(int(c.next_scanline));
        for (int x = 0; x < src.width(); ++x) {
            // Adobe-style inverted CMYK: stored values are 255 - ink.
            const int r = s[3 * x + 2], g = s[3 * x + 1], b = s[3 * x];
            // K ink is whatever the brightest channel leaves unlit. For r=200, g=100, b=50: k=55
            // and the divisor is 200. Cyan ink (255-200-55)*255/200=0 is stored as 255, magenta
            // 100*255/200=127 as 128, yellow 150*255/200=191 as 64, and K as 200.
            const int k = 255 - std::max({r, g, b});
            // k is 255 only when all three channels are 0. That case stores 255 (no ink) for each
            // colour, so the division never sees 255-k equal to zero.
            row[4 * x] = JSAMPLE(255 - (k == 255 ? 0 : (255 - r - k) * 255 / (255 - k)));
            row[4 * x + 1] = JSAMPLE(255 - (k == 255 ? 0 : (255 - g - k) * 255 / (255 - k)));
            row[4 * x + 2] = JSAMPLE(255 - (k == 255 ? 0 : (255 - b - k) * 255 / (255 - k)));
            row[4 * x + 3] = JSAMPLE(255 - k);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    // jpeg_finish_compress writes the last data and the end marker through the FILE, so it must
    // run before fclose.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
}

// A bilevel TIFF in CCITT modified Huffman rows (compression 2), which tiffcp cannot
// produce, written through libtiff itself.
void WriteCcittRleTiff(const std::filesystem::path& out) {
    const Raster src = source();
    TIFF* t = TIFFOpen(out.c_str(), "w");
    if (!t) throw std::runtime_error("cannot create " + out.string());
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, std::uint32_t(src.width()));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, std::uint32_t(src.height()));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    // With MINISWHITE a set bit is black, matching WritePbm, where bit 1 marks green below 128.
    // Both encodings of the source therefore agree.
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTRLE);
    // Four rows per strip give the 15-row source four strips, the last holding three rows, so the
    // reader must handle a short final strip.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 4);
    // Each packed row takes (width+7)/8 bytes: 3 bytes for 23 pixels, with one padding bit at the
    // end.
    std::vector<std::uint8_t> row(std::size_t(src.width() + 7) / 8);
    for (int y = 0; y < src.height(); ++y) {
        // The row is cleared each time because pixels only ever set bits, which keeps the padding
        // bit at 0.
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < src.width(); ++x)
            if (src.scanLine(y)[3 * x + 1] < 128) row[x / 8] |= std::uint8_t(0x80 >> (x & 7));
        // Rows go out in increasing order, as a compressed strip file needs. Sample 0 is used
        // because there is one sample per pixel.
        if (TIFFWriteScanline(t, row.data(), std::uint32_t(y), 0) < 0) throw std::runtime_error("libtiff write failed");
    }
    // The directory is written when the file is closed, so the file cannot be read before
    // TIFFClose.
    TIFFClose(t);
}

} // namespace

// Default oracle: ImageMagick's own decode, flattened over white, as 8-bit raw PPM.
constexpr const char* kMagick = "";

// Many TIFF rows let convert write an uncompressed {out}.b.tif first and then have tiffcp
// recompress it into {out}, so the compression under test comes from libtiff. A Make starting with
// @ names one of the in-process writers that MakeFixture dispatches on.
const std::vector<FixtureCase>& FixtureCases() {
    // This function-local static is built on the first call. Test instantiation and the tests then
    // share one vector, whose string literals live for the whole run.
    static const std::vector<FixtureCase> cases = {
        // JPEG (libjpeg-turbo through ImageMagick on both sides of the comparison)
        {"jpeg_rgb", "rgb.jpg", "convert {ppm} -quality 90 {out}", kMagick, 1, 8, 3},
        {"jpeg_grey", "grey.jpeg", "convert {pgm} -quality 90 {out}", kMagick, 1, 8, 1},
        {"jpeg_progressive", "prog.jpe", "convert {ppm} -interlace JPEG {out}", kMagick, 1, 8, 3},
        {"jpeg_cmyk", "cmyk.jpg", "convert {ppm} -colorspace CMYK {out}", "convert {out} -colorspace sRGB -depth 8 ppm:{ref}", 2, 8, 4},
        {"jpeg_ycck", "ycck.jpg", "@ycck", "convert {out} -colorspace sRGB -depth 8 ppm:{ref}", 2, 8, 4},
        // PNG (written by ImageMagick's libpng, every colour type)
        {"png_rgb8", "rgb.png", "convert {ppm} PNG24:{out}", kMagick, 0, 8, 3},
        {"png_rgb16", "rgb16.png", "convert {ppm} -depth 16 PNG48:{out}", kMagick, 0, 16, 3},
        {"png_grey1", "grey1.png", "convert {pbm} -define png:bit-depth=1 -define png:color-type=0 PNG:{out}", kMagick, 0, 1, 1},
        {"png_grey2", "grey2.png", "convert {pgm} -depth 2 -define png:bit-depth=2 -define png:color-type=0 PNG:{out}", kMagick, 0, 2, 1},
        {"png_grey4", "grey4.png", "convert {pgm} -depth 4 -define png:bit-depth=4 -define png:color-type=0 PNG:{out}", kMagick, 0, 4, 1},
        {"png_grey8", "grey8.png", "convert {pgm} -define png:color-type=0 PNG:{out}", kMagick, 0, 8, 1},
        {"png_palette", "pal.png", "convert {ppm} -colors 60 PNG8:{out}", kMagick, 0, 8, 1},
        {"png_rgba", "rgba.png", "convert {ppm} -alpha set -channel A -fx 'i/w' +channel PNG32:{out}", kMagick, 1, 8, 4},
        {"png_grey_alpha", "ga.png", "convert {pgm} -alpha set -channel A -fx 'j/h' +channel -define png:color-type=4 PNG:{out}", kMagick, 1, 8, 2},
        {"png_interlaced", "adam7.png", "convert {ppm} -interlace PNG PNG24:{out}", kMagick, 0, 8, 3},
        // JPEG 2000 (OpenJPEG's tools on both sides)
        {"jp2_rgb", "rgb.jp2", "opj_compress -n 3 -i {ppm} -o {out} >/dev/null", "opj_decompress -i {out} -o {dir}/o.ppm >/dev/null && mv {dir}/o.ppm {ref}", 0, 8, 3},
        {"j2k_rgb_lossy", "rgb.j2k", "opj_compress -n 3 -i {ppm} -o {out} -r 8 >/dev/null", "opj_decompress -i {out} -o {dir}/o.ppm >/dev/null && mv {dir}/o.ppm {ref}", 0, 8, 3},
        {"j2c_grey", "grey.j2c", "opj_compress -n 3 -i {pgm} -o {dir}/g.j2k >/dev/null && mv {dir}/g.j2k {out}", "cp {out} {dir}/g2.j2k && opj_decompress -i {dir}/g2.j2k -o {dir}/o.pgm >/dev/null && mv {dir}/o.pgm {ref}", 0, 8, 1},
        // TIFF (tiffcp recompressing an uncompressed ImageMagick file)
        {"tiff_rgb_none", "rgb_none.tif", "convert {ppm} -compress none {out}.b.tif && tiffcp -c none -r 4 {out}.b.tif {out}", kMagick, 0, 8, 3},
        {"tiff_rgb_packbits", "rgb_pb.tiff", "convert {ppm} -compress none {out}.b.tif && tiffcp -c packbits -r 5 {out}.b.tif {out}", kMagick, 0, 8, 3},
        {"tiff_rgb_lzw", "rgb_lzw.tif", "convert {ppm} -compress none {out}.b.tif && tiffcp -c lzw -r 6 {out}.b.tif {out}", kMagick, 0, 8, 3},
        {"tiff_rgb_lzw_predictor", "rgb_lzw2.tif", "convert {ppm} -compress none {out}.b.tif && tiffcp -c lzw:2 {out}.b.tif {out}", kMagick, 0, 8, 3},
        {"tiff_rgb_tiles_bigendian", "tiles.tif", "convert {ppm} -compress none {out}.b.tif && tiffcp -B -t -w 16 -l 16 -c lzw {out}.b.tif {out}", kMagick, 0, 8, 3},
        {"tiff_grey8_predictor", "grey.tif", "convert {pgm} -compress none {out}.b.tif && tiffcp -c lzw:2 -r 3 {out}.b.tif {out}", kMagick, 0, 8, 1},
        {"tiff_grey4", "grey4.tif", "convert {pgm} -depth 4 -compress none {out}.b.tif && tiffcp -c packbits {out}.b.tif {out}", kMagick, 0, 4, 1},
        {"tiff_palette8", "pal8.tif", "convert {ppm} -colors 200 -type Palette -compress none {out}.b.tif && tiffcp -c lzw {out}.b.tif {out}",
         "tiff2rgba {out} {out}.rgba.tif && convert {out}.rgba.tif -alpha off -depth 8 ppm:{ref}", 0, 8, 1},
        {"tiff_palette4", "pal4.tif", "convert {ppm} -colors 16 -type Palette -depth 4 -compress none {out}", kMagick, 0, -1, 1},
        {"tiff_cmyk", "cmyk.tif", "convert {ppm} -colorspace CMYK -compress none {out}", "convert {out} -colorspace sRGB -depth 8 ppm:{ref}", 1, 8, 4},
        {"tiff_bilevel_none", "bw.tif", "convert {pbm} -compress none {out}", kMagick, 0, 1, 1},
        {"tiff_g3_1d", "bw.g3f", "convert {pbm} -compress none {out}.b.tif && tiffcp -c g3 -r 4 {out}.b.tif {out}", "convert tiff:{out} -depth 8 ppm:{ref}", 0, 1, 1},
        {"tiff_g3_2d", "bw.g3n", "convert {pbm} -compress none {out}.b.tif && tiffcp -c g3:2d {out}.b.tif {out}", "convert tiff:{out} -depth 8 ppm:{ref}", 0, 1, 1},
        {"tiff_g4", "bw.fax", "convert {pbm} -compress none {out}.b.tif && tiffcp -c g4 {out}.b.tif {out}", "convert tiff:{out} -depth 8 ppm:{ref}", 0, 1, 1},
        {"tiff_g4_lsb_first", "bw_lsb.tif", "convert {pbm} -compress none {out}.b.tif && tiffcp -f lsb2msb -c g4 {out}.b.tif {out}", kMagick, 0, 1, 1},
        {"tiff_ccitt_rle", "mh.tif", "@ccittrle", "convert tiff:{out} -depth 8 ppm:{ref}", 0, 1, 1},
        {"tiff_bilevel_lzw", "bw_lzw.tif", "convert {pbm} -compress none {out}.b.tif && tiffcp -c lzw {out}.b.tif {out}", kMagick, 0, 1, 1},
        // PCX (ImageMagick's writer)
        {"pcx_rgb", "rgb.pcx", "convert {ppm} {out}", kMagick, 0, 8, 3},
        {"pcx_palette8", "pal8.pcx", "convert {ppm} -colors 200 -type Palette {out}", kMagick, 0, 8, 1},
        {"pcx_palette16", "pal16.pcx", "convert {ppm} -colors 16 -type Palette {out}", kMagick, 0, -1, -1},
        {"pcx_bilevel", "bw.pcx", "convert {pbm} -type Bilevel {out}", kMagick, 0, -1, -1},
        // GIF (first image, through the hook LZW decoder)
        {"gif_256", "c256.gif", "convert {ppm} -colors 256 {out}", kMagick, 0, 8, 1},
        {"gif_16_interlaced", "c16.gif", "convert {ppm} -colors 16 -interlace GIF {out}", kMagick, 0, 4, 1},
        {"gif_bilevel", "bw.gif", "convert {pbm} {out}", kMagick, 0, 1, 1},
        // BMP variants (the core reader)
        {"bmp_rgb", "rgb.bmp", "convert {ppm} BMP3:{out}", kMagick, 0, 8, 3},
        {"bmp_palette8", "pal8.dib", "convert {ppm} -colors 200 -type Palette BMP3:{out}", "convert bmp:{out} -depth 8 ppm:{ref}", 0, 8, 3},
        {"bmp_rle8", "rle8.rle", "convert {ppm} -colors 100 -type Palette -compress RLE BMP3:{out}", "convert bmp:{out} -depth 8 ppm:{ref}", 0, 8, 3},
        {"bmp_bilevel", "bw.bmp", "convert {pbm} -type Bilevel BMP3:{out}", kMagick, 0, 8, 3},
        // Icons and cursors
        {"ico_32bit", "rgb.ico", "convert {ppm} {out}", "convert {out}[0] -background white -flatten -depth 8 ppm:{ref}", 0, 8, 4},
        {"cur_32bit", "rgb.cur", "convert {ppm} {out}", "convert {out}[0] -background white -flatten -depth 8 ppm:{ref}", 0, -1, -1},
        {"ico_png", "png.ico", "@icopng", "convert {ppm} -depth 8 ppm:{ref}", 0, 8, 3},
        // TGA
        {"tga_rgb_raw", "rgb.tga", "convert {ppm} -compress none {out}", "convert tga:{out} -auto-orient -depth 8 ppm:{ref}", 0, 8, 3},
        {"tga_rgb_rle", "rgb_rle.targa", "convert {ppm} -compress RLE tga:{out}", "convert tga:{out} -auto-orient -depth 8 ppm:{ref}", 0, 8, 3},
        {"tga_grey_rle", "grey.icb", "convert {pgm} -compress RLE tga:{out}", "convert tga:{out} -auto-orient -depth 8 ppm:{ref}", 0, 8, 1},
        {"tga_palette", "pal.vda", "convert {ppm} -colors 100 -type Palette -compress none tga:{out}", "convert tga:{out} -auto-orient -depth 8 ppm:{ref}", 0, 8, 1},
        {"tga_palette_rle", "pal_rle.vst", "convert {ppm} -colors 100 -type Palette -compress RLE tga:{out}", "convert tga:{out} -auto-orient -depth 8 ppm:{ref}", 0, 8, 1},
        // Portable maps
        {"ppm_raw", "raw.ppm", "convert {ppm} {out}", kMagick, 0, 8, 3},
        {"ppm_plain", "plain.pxm", "convert {ppm} -compress none ppm:{out}", "convert ppm:{out} -depth 8 ppm:{ref}", 0, 8, 3},
        {"ppm_16bit", "deep.ppm", "convert {ppm} -depth 16 {out}", kMagick, 0, 16, 3},
        {"pgm_raw", "raw.pgm", "convert {pgm} {out}", kMagick, 0, 8, 1},
        {"pgm_plain", "plain.pgm", "convert {pgm} -compress none {out}", kMagick, 0, 8, 1},
        {"pbm_raw", "raw.pbm", "convert {pbm} {out}", kMagick, 0, 1, 1},
        {"pbm_plain", "plain.pbm", "convert {pbm} -compress none {out}", kMagick, 0, 1, 1},
    };
    return cases;
}

// One temporary folder serves the whole run. Fixtures and references collect here, which lets
// MakeFixture reuse a file an earlier test made.
const std::filesystem::path& FixtureDir() {
    static TempDir dir;
    // The lambda runs once, when ready is first initialised. It writes the three sources before
    // any command names them, and static initialisation makes concurrent first callers wait for
    // it.
    static bool ready = [] {
        const Raster src = source();
        WritePpm(dir / "src.ppm", src);
        WritePgm(dir / "src.pgm", src);
        WritePbm(dir / "src.pbm", src);
        return true;
    }();
    (void)ready;
    return dir.path();
}

namespace {
// Every path goes through Quote before it reaches the shell. {ref} must equal the path
// OracleDecode returns, the row name plus .ref in the fixture folder, or the test would read a
// file no tool wrote.
std::map<std::string, std::string> Vars(const FixtureCase& c) {
    const auto& d = FixtureDir();
    return {{"ppm", Quote(d / "src.ppm")}, {"pgm", Quote(d / "src.pgm")}, {"pbm", Quote(d / "src.pbm")},
            {"out", Quote(d / c.File)},    {"dir", Quote(d)},            {"ref", Quote(d / (std::string(c.name) + ".ref"))}};
}

// An icon whose only entry is a PNG file (ImageMagick writes them only at 256 x 256).
void WritePngIcon(const std::filesystem::path& out) {
    // PNG24 forces an 8-bit RGB entry, so the reference, a plain decode of src.ppm, matches it
    // directly.
    const auto& d = FixtureDir();
    if (run("convert " + Quote(d / "src.ppm") + " PNG24:" + Quote(d / "icon_entry.png")) != 0)
        throw std::runtime_error("convert failed");
    const std::vector<std::uint8_t> png = ReadAll(d / "icon_entry.png");
    // The 14 listed bytes, plus the 4-byte size and the 4-byte offset, put 22 bytes in front of
    // the PNG, which is why the offset is 22. Width and height each fit in one byte because the
    // source is 23 by 15.
    std::vector<std::uint8_t> ico = {0, 0, 1, 0, 1, 0, std::uint8_t(kSourceWidth), std::uint8_t(kSourceHeight), 0, 0, 1, 0, 32, 0};
    const std::uint32_t n = std::uint32_t(png.size()), off = 22;
    // Size and offset are appended least significant byte first. A 300-byte PNG gives 44, 1, 0, 0.
    for (int i = 0; i < 4; ++i) ico.push_back(std::uint8_t(n >> (8 * i)));
    for (int i = 0; i < 4; ++i) ico.push_back(std::uint8_t(off >> (8 * i)));
    ico.insert(ico.end(), png.begin(), png.end());
    WriteAll(out, ico);
}
} // namespace

std::filesystem::path MakeFixture(const FixtureCase& c) {
    const std::filesystem::path out = FixtureDir() / c.File;
    // An existing file is returned as is, so a fixture is made once per run and shared by every
    // test that uses the row.
    if (std::filesystem::exists(out)) return out;
    const std::string make = c.Make;
    // The in-process writers throw on failure instead of returning an empty path.
    if (make == "@ycck") WriteYcckJpeg(out);
    else if (make == "@icopng") WritePngIcon(out);
    else if (make == "@ccittrle") WriteCcittRleTiff(out);
    else if (!Sh(Expand(make, Vars(c)))) return {};
    return out;
}

std::filesystem::path OracleDecode(const FixtureCase& c) {
    const std::filesystem::path ref = FixtureDir() / (std::string(c.name) + ".ref");
    // A row with no command of its own uses the default: frame [0] flattened over white, written
    // at 8 bits as PPM. Unlike the fixture, the reference is remade on every call.
    const std::string oracle = *c.Oracle ? c.Oracle : "convert {out}[0] -background white -flatten -depth 8 ppm:{ref}";
    if (!Sh(Expand(oracle, Vars(c)))) return {};
    return ref;
}

} // namespace kv::test
