// The save-parameters dialog without its widgets: the values its eight pages show, the
// colour lists' meaning, the TIFF lists' coupling, what OK stores, and the preview.
#pragma once
#include "core/raster.h"
#include "export/export_settings.h"
#include "formats/picture_loader.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kv {

// What the dialog's controls show, each page its own format's options; every showing
// starts again from these values.
struct SaveOptionsSettings : WriterOptions {
    bool lockPreview = true; // every change recomputes the preview at once
};

// Positions in the TIFF colours list.
enum class TiffColors { BlackWhite, Colors16, Colors256, Colors65536, Colors16M };

// The layout of a colours-list position on `page` (for JPEG 2000 the colour-space
// position). TIFF's photometric override is TiffLayout's; the JPEG page has no colours.
SampleLayout ColorChoiceLayout(ExportFormat page, int position);
// TIFF: the colours position's layout, or (8, 4) whatever the colours when the
// photometric is "CMYK".
SampleLayout TiffLayout(int colorsPosition, int photometric);

// The TIFF colours position the page opens with for a stored layout and photometric.
int TiffColorsOnFill(int bitsPerSample, int samplesPerPixel, int photometric);
// The colours position after the user chose `photometric` (colours was `colors`).
int TiffColorsAfterPhotometric(int photometric, int colors);
// The photometric position after the user chose `colors` (photometric was `photometric`).
int TiffPhotometricAfterColors(int colors, int photometric);

// OK: copies the options of `page` from the dialog's values into `out`; every other
// page's options in `out` keep their values.
void StoreSaveOptions(ExportFormat page, const SaveOptionsSettings& values, ExportSettings& out);

// "230400 bytes": the uncompressed size of a picture, rows padded to 32 bits, counted at
// 1 bit per pixel for 1-bit pictures and 24 for any other.
std::uint64_t UncompressedSize(const Raster& picture);

// How the preview reports its progress: the bar shows trunc(p / divisor) + offset for a
// writer's percentage p, so write-and-read-back pages fill half the bar each way.
struct PreviewProgress {
    std::function<void(int)> bar; // receives the bar's position 0..100
    const std::atomic<bool>* abort = nullptr; // stops the writer before its next row
};

struct PreviewResult {
    Raster picture;                  // what the result view shows (24 bits)
    std::uint64_t compressedSize = 0; // bytes the writer produced
    PictureParams params;            // the preview writer's record after the run (its palette)
    bool aborted = false;            // stopped through `abort`; nothing else is meaningful
};

// Writes `source` as `page` with `values` into memory (JPEG, JPEG 2000 as a bare
// codestream, both read back) or into a counting stream (the others, whose result is the
// source reduced the way the format stores it). `writerParams` is the preview writer's
// record (its LZW routines and the palette of the previous preview); the result carries
// it back changed. Writer and reader errors throw.
PreviewResult ComputeSavePreview(ExportFormat page, const SaveOptionsSettings& values, const Raster& source,
                                 const PictureParams& writerParams, const PreviewProgress& progress = {});

// The colour reduction of the preview: n > 2 quantizes to at most n colours; n <= 2
// ordered-dithers to black and white (a two-colour picture keeps its two colours, as the
// 1-bit writers keep them). The palette used is kept in `params`; the picture stays 24
// bits deep.
void ReduceToColors(Raster& picture, int n, PictureParams& params);

} // namespace kv
