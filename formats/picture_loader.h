// PictureLoader: the image input/output object through which pictures are loaded by
// extension and frame files are written with the depth its writer parameters give.
#pragma once
#include "core/raster.h"
#include "core/rgb.h"
#include "formats/lzw_hooks.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kv {

// Blue, green, red, as the writer parameters keep their colours.
struct BgrTriple {
    std::uint8_t Blue = 0, Green = 0, Red = 0;
    bool operator==(const BgrTriple&) const = default;
};

// Writer parameters of one image input/output object. A load resets them to these fresh
// values, then the decoder records what it found in the file.
struct PictureParams {
    PictureParams();

    int BitsPerSample = 8;   // bits of one sample (1, 4, 5, 8 or 16)
    int SamplesPerPixel = 3; // 1 grey or palette index, 3 RGB, 4 CMYK
    int width = 0, height = 0;
    int DpiX = 0, DpiY = 0; // resolution in dots per inch; 0 for none

    std::uint8_t TiffCompression = 0; // UNCOMPRESSED, CCITT1D, G3FAX1D, G3FAX2D, G4FAX, LZW, OLDJPEG, JPEG, PACKBITS
    std::uint8_t TiffPhotometric = 2; // WHITEISZERO, BLACKISZERO, RGB, RGBPALETTE, TRANSPMASK, CMYK, YCBCR, CIELAB

    std::string GifVersion = "GIF89a";
    int GifImageLeft = 0, GifImageTop = 0;
    std::uint16_t GifDelay = 0;
    bool GifTransparent = false;
    BgrTriple GifTransparentColor;
    bool GifInterlaced = false;
    BgrTriple GifBackground;
    std::vector<std::string> GifComments;

    std::uint8_t JpegColorSpace = 2; // RGB, GrayScale, YCbCr, CMYK, YCbCrK
    int JpegQuality = 50;
    std::uint8_t JpegDctMethod = 0; // ISLOW, IFAST, FLOAT
    bool JpegOptimalHuffman = false;
    int JpegSmoothing = 0;
    bool JpegProgressive = false;

    std::uint8_t J2kColorSpace = 1; // GrayScale, RGB, YCbCr
    double J2kRate = 1.0;

    std::uint8_t PcxCompression = 1; // 0 none, 1 run-length
    int PcxVersion = 5;
    std::uint8_t BmpCompression = 0; // 0 none, 1 run-length

    bool PngInterlaced = false;
    BgrTriple PngBackground;
    std::uint8_t PngFilter = 0; // NONE, SUB, PAETH
    std::uint8_t PngCompression = 5;

    bool TgaCompressed = true;
    std::string TgaName;
    std::string TgaDescription;
    int TgaYear = 0, TgaMonth = 0, TgaDay = 0; // the day the record was made fresh
    BgrTriple TgaBackground;
    double TgaGamma = 2.2;
    double TgaAspectRatio = 1.0;
    std::string TgaAuthor;

    // LZW routines, copied from the global hooks when the record is made fresh; a null
    // copy falls back to the global hook.
    GifDecompressProc GIFDecompress = nullptr;
    GifCompressProc GIFCompress = nullptr;
    TiffDecompressProc TIFFDecompress = nullptr;
    TiffCompressProc TIFFCompress = nullptr;

    // Palette of the last palette load or palette write, blue-green-red.
    std::vector<BgrTriple> palette;
    int PaletteCount = 0;
};

class PictureLoader {
public:
    // Mutable because every write stores the palette it chose, as a const write too.
    mutable PictureParams params;
    // Set when the last load found no decoder for the extension (or PCX gave up).
    bool Aborted = false;

    // Loads by extension (case-insensitive) after resetting Params, and leaves a 24-bit
    // picture in `out`. An unknown extension loads nothing, raises nothing, sets Aborted
    // and returns false. Damaged files throw LoadError.
    bool loadFromFile(const std::filesystem::path& path, Raster& out);
    // The same over a file held in memory; `nameForFormat` only chooses the decoder.
    bool loadFromMemory(const std::filesystem::path& nameForFormat, const std::uint8_t* data, std::size_t size,
                        Raster& out);
    // Writes a BMP frame file of `picture` with the depth, palette and compression Params
    // give (1 or 4 bits when BitsPerSample says so, else 8 for one sample per pixel, else
    // 24) and no resolution. Stores the palette it wrote into Params.
    void saveToBmpFile(const std::filesystem::path& path, const Raster& picture) const;
};

// A 24-bit picture through a fresh PictureLoader; nothing for an unknown extension.
std::optional<Raster> LoadPictureFile(const std::filesystem::path& path);

} // namespace kv
