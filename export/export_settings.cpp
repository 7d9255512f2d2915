// The export format list, taken from the format registry, and the copying of the export
// settings into writer parameters.
#include "export/export_settings.h"

#include "core/errors.h"

#include <array>

namespace kv {

namespace {

const std::array<ExportFormatRow, kExportFormatCount>& Rows() {
    // The table is built once, on the first call; row i holds ExportFormat(i), so list position
    // and enum value coincide, which ExportFormatAt relies on.
    static const std::array<ExportFormatRow, kExportFormatCount> rows = [] {
        std::array<ExportFormatRow, kExportFormatCount> out{};
        for (int i = 0; i < kExportFormatCount; ++i) {
            const FormatInfo& f = FormatOf(ExportFormat(i));
            // Of the registry's write extensions, only the first becomes the row's extension.
            out[std::size_t(i)] = {ExportFormat(i), f.exportItem, f.stripItem, f.pageTitle, f.writeExtensions.front(),
                                   f.writer};
        }
        return out;
    }();
    return rows;
}

} // namespace

const ExportFormatRow& ExportFormatRowOf(ExportFormat format) {
    // `format` must be below kExportFormatCount, since it indexes the array directly.
    return Rows()[std::size_t(format)];
}

ExportFormat ExportFormatAt(int listPosition) {
    if (listPosition < 0 || listPosition >= kExportFormatCount)
        throw KelvoraError("No export format at list position " + std::to_string(listPosition));
    return Rows()[std::size_t(listPosition)].format;
}

void ApplyExportSettings(ExportFormat format, const ExportSettings& settings, PictureParams& params) {
    // Only the writer of the format's row is passed on, and ApplyWriterOptions picks from
    // `settings` the fields that writer uses.
    ApplyWriterOptions(ExportFormatRowOf(format).writer, settings, params);
}

} // namespace kv
