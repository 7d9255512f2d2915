// The options the save-parameters dialog hands to the separate-image export, and the
// eight formats that export can write (the format registry's export rows).
#pragma once
#include "formats/format_registry.h"
#include "formats/picture_loader.h"
#include "formats/picture_writers.h"

namespace kv {

struct ExportFormatRow {
    ExportFormat format;
    const char* gifPageItem; // item of the "GIF manager" page's list
    const char* stripItem;   // item of the captured strip's list
    const char* pageTitle;   // the dialog page shown for it
    const char* extension;   // with the dot
    OutputFormat writer;
};

// The row of a format; `ExportFormatAt` takes a list position (0..7) and throws
// KelvoraError for any other.
const ExportFormatRow& ExportFormatRowOf(ExportFormat format);
ExportFormat ExportFormatAt(int listPosition);

// One record for the whole run, the dialog's defaults at start-up. Only the dialog's OK
// writes it, and then only the options of the page that was shown.
using ExportSettings = WriterOptions;

// Copies the options of `format` from `settings` into `params`; every other field of
// `params` keeps the value it had (from a fresh record or an earlier export).
void ApplyExportSettings(ExportFormat format, const ExportSettings& settings, PictureParams& params);

} // namespace kv
