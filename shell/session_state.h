// The process-wide state the main window owns for the whole run: frame counters, the
// current captured frame, delays, the last export folder, the scratch bitmaps and the
// separate-image export's settings and writer parameters.
#pragma once
#include "core/raster.h"
#include "export/export_settings.h"

#include <QString>
#include <cstdint>

namespace kv {

struct CropRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct SessionState {
    // A counter is incremented only after its new frame file has been written.
    std::int32_t nextCapturedNumber = 0;  // number of the next captured frame file
    std::int32_t currentCapturedIndex = -1; // strip position shown in the editor; -1 none
    std::int32_t aviPageDelay = 500;      // ms, follows the AVI page's delay field
    std::int32_t editorOriginalWidth = 1;
    std::int32_t editorOriginalHeight = 1;
    CropRect editorCrop;                 // crop rectangle of the editor
    QString lastSaveFolder;               // folder last chosen for separate-image export
    // The AVI compressor chosen last (offered again by the next AVI export); empty: none yet.
    QString lastCompressorId;
    int lastCompressorQuality = 75;
    // Scratch pictures of the transition generator and its sample dialog.
    Raster fromBitmap, toBitmap, backBitmap, mixBitmap;
    // Separate-image export: the options only the save-parameters dialog's OK changes,
    // and the export writer's parameters, which keep what one export set for the next.
    ExportSettings exportSettings;
    PictureParams exportWriterParams;
};

} // namespace kv
