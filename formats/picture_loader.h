// PictureLoader: the image input/output object through which pictures are loaded by
// extension and frame files are written with the depth its writer parameters give.
#pragma once
#include "core/raster.h"
#include "core/rgb.h"
#include "core/stream.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kv {

// Blue, green, red, as the writer parameters keep their colours.
struct BgrTriple {
    std::uint8_t blue = 0, green = 0, red = 0;
    bool operator==(const BgrTriple&) const = default;
};

// Writer parameters of one image input/output object. A load resets them to these fresh
// values, then the decoder records what it found in the file.
struct PictureParams {
    PictureParams();

    int bitsPerSample = 8;   // bits of one sample (1, 4, 5, 8 or 16)
    int samplesPerPixel = 3; // 1 grey or palette index, 3 RGB, 4 CMYK
    int width = 0, height = 0;
    int dpiX = 0, dpiY = 0; // resolution in dots per inch; 0 for none

    std::uint8_t tiffCompression = 0; // UNCOMPRESSED, CCITT1D, G3FAX1D, G3FAX2D, G4FAX, LZW, OLDJPEG, JPEG, PACKBITS
    std::uint8_t tiffPhotometric = 2; // WHITEISZERO, BLACKISZERO, RGB, RGBPALETTE, TRANSPMASK, CMYK, YCBCR, CIELAB
    // Texts and placement the TIFF writer puts into the directory; empty texts and zero
    // page numbers are left out.
    std::string tiffDocumentName;
    std::string tiffImageDescription;
    std::string tiffPageName;
    double tiffXPosition = 0, tiffYPosition = 0; // inches
    int tiffPageNumber = 0, tiffPageCount = 0;

    std::string gifVersion = "GIF89a";
    int gifImageLeft = 0, gifImageTop = 0;
    std::uint16_t gifDelay = 0;
    bool gifTransparent = false;
    BgrTriple gifTransparentColor;
    bool gifInterlaced = false;
    BgrTriple gifBackground;
    std::vector<std::string> gifComments;

    std::uint8_t jpegColorSpace = 2; // RGB, GrayScale, YCbCr, CMYK, YCbCrK
    int jpegQuality = 50;
    std::uint8_t jpegDctMethod = 0; // ISLOW, IFAST, FLOAT
    bool jpegOptimalHuffman = false;
    int jpegSmoothing = 0;
    bool jpegProgressive = false;

    std::uint8_t j2kColorSpace = 1; // GrayScale, RGB, YCbCr
    double j2kRate = 1.0;

    std::uint8_t pcxCompression = 1; // 0 none, 1 run-length
    int pcxVersion = 5;
    std::uint8_t bmpCompression = 0; // 0 none, 1 run-length

    bool pngInterlaced = false;
    BgrTriple pngBackground;
    std::uint8_t pngFilter = 0; // NONE, SUB, PAETH
    std::uint8_t pngCompression = 5;

    bool tgaCompressed = true;
    std::string tgaName;
    std::string tgaDescription;
    int tgaYear = 0, tgaMonth = 0, tgaDay = 0; // the day the record was made fresh
    BgrTriple tgaBackground;
    double tgaGamma = 2.2;
    double tgaAspectRatio = 1.0;
    std::string tgaAuthor;
    int tgaOriginX = 0, tgaOriginY = 0;

    // Palette of the last palette load or palette write, blue-green-red.
    std::vector<BgrTriple> palette;
    int paletteCount = 0;
};

class PictureLoader {
public:
    // Mutable because every write stores the palette it chose, as a const write too.
    mutable PictureParams params;
    // Set when the last load found no decoder for the extension (or PCX gave up).
    bool aborted = false;

    // Loads by extension (case-insensitive) after resetting `params`, and leaves a 24-bit
    // picture in `out`. An unknown extension loads nothing, raises nothing, sets aborted
    // and returns false. Damaged files throw LoadError.
    bool loadFromFile(const std::filesystem::path& path, Raster& out);
    // The same over a file held in memory; `nameForFormat` only chooses the decoder.
    bool loadFromMemory(const std::filesystem::path& nameForFormat, const std::uint8_t* data, std::size_t size,
                        Raster& out);
    // Writes a BMP frame file of `picture` with the depth, palette and compression `params`
    // give (1 or 4 bits when bitsPerSample says so, else 8 for one sample per pixel, else
    // 24) and no resolution. Stores the palette it wrote into `params`. A frame file of the
    // workspace is written with WriteDurability::System.
    void saveToBmpFile(const std::filesystem::path& path, const Raster& picture,
                       WriteDurability durability = WriteDurability::Disk) const;
};

// A 24-bit picture through a fresh PictureLoader; nothing for an unknown extension.
std::optional<Raster> LoadPictureFile(const std::filesystem::path& path);

} // namespace kv
