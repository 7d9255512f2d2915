// The option lists of the still-image writers (the values the writer parameter record
// stores as bytes) and the row progress every writer reports and obeys.
#pragma once
#include "core/raster.h"
#include "core/stream.h"
#include "formats/bmp/bmp_writer.h"

#include <atomic>
#include <cstdint>
#include <vector>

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

// A writer's coded rows, gathered and written to the stream in blocks of about 64 KiB.
class PendingRows {
public:
    explicit PendingRows(Stream& s) : s_(s) {}
    std::vector<std::uint8_t>& bytes() { return bytes_; }
    // Writes the gathered rows once they fill a block.
    void writeIfFull() {
        if (bytes_.size() >= kBlock) write();
    }
    // Writes what is gathered; an aborted write still gets every row coded so far, as when
    // each row went out alone.
    void write() {
        if (!bytes_.empty()) s_.write(bytes_.data(), bytes_.size());
        bytes_.clear();
    }

private:
    static constexpr std::size_t kBlock = 1 << 16;
    Stream& s_;
    std::vector<std::uint8_t> bytes_;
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
