// The option lists of the still-image writers (the values the writer parameter record
// stores as bytes) and the row progress every writer reports and obeys.
#pragma once
#include "core/raster.h"
#include "formats/bmp/bmp_writer.h"

#include <atomic>
#include <cstdint>

namespace kv {

// Positions in the TIFF compression list; the record keeps the position as a byte.
enum class TiffCompression : std::uint8_t {
    Uncompressed, Ccitt1D, G3Fax1D, G3Fax2D, G4Fax, Lzw, OldJpeg, Jpeg, PackBits,
};
// Positions in the TIFF photometric list.
enum class TiffPhotometric : std::uint8_t {
    WhiteIsZero, BlackIsZero, Rgb, RgbPalette, TransparencyMask, Cmyk, YCbCr, CieLab,
};
enum class JpegColorSpace : std::uint8_t { Rgb, GrayScale, YCbCr, Cmyk, Ycck };
enum class JpegDctMethod : std::uint8_t { IntegerSlow, IntegerFast, Float };
enum class J2kColorSpace : std::uint8_t { GrayScale, Rgb, YCbCr };
enum class PngFilter : std::uint8_t { None, Sub, Paeth };
// Which JPEG 2000 container the writer produces.
enum class J2kContainer { Jp2File, Codestream };

// Progress of one write: `report` hears the percentage of rows written after each row;
// `abort`, when the caller sets it, stops the writer before its next row.
struct WriteProgress {
    ProgressFn report;
    const std::atomic<bool>* abort = nullptr;
};

// Counts rows for a writer. next() reports the row just written and says whether to go on.
class RowProgress {
public:
    RowProgress(const WriteProgress& progress, int rows) : progress_(progress), rows_(rows > 0 ? rows : 1) {}
    bool aborted() const { return progress_.abort && progress_.abort->load(); }
    bool next() {
        ++done_;
        if (progress_.report) progress_.report(int(std::int64_t(done_) * 100 / rows_));
        return !aborted();
    }

private:
    const WriteProgress& progress_;
    int rows_;
    int done_ = 0;
};

// The picture as 24 bits, whatever form it arrives in.
Raster As24Bit(const Raster& picture);

// The picture itself when it already holds 24 bits (no copy of a whole frame), otherwise
// its 24-bit form built in `holder`; the result lives as long as both arguments.
const Raster& As24BitView(const Raster& picture, Raster& holder);

// Throws WriteError when the picture is empty or a side exceeds what the format's
// header fields can hold, rather than write a file whose header wraps around.
void CheckPictureFits(const char* format, const Raster& picture, int largestSide);

// Resolution used where a format needs one and the record holds none (no screen to ask).
constexpr int kFallbackDpi = 96;

} // namespace kv
