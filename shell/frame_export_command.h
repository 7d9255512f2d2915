// What the two separate-image export commands (GIF manager page, captured strip) share:
// the first frame the save-parameters dialog previews, and writing the frames with the
// export writer while the window keeps running.
#pragma once
#include "core/workspace.h"
#include "export/frame_export.h"

#include <filesystem>
#include <vector>

namespace kv {

struct AppContext;
class CommandScope;

// Frame `number`'s picture for the dialog's preview; empty when its stored file is missing.
Raster ExportPreviewFrame(const AppContext& ctx, FrameKind kind, int number);

// Inside a running command: writes frame numbers[i] of `kind` as files[i] in `format`
// with the export settings applied once to the export writer's parameters. Pending window
// messages run once per frame; the gauge follows the frames written. A frame whose
// stored file is missing is written with the picture of the frame before it (none
// before it: no file). The first error ends the command with the files before it kept.
void WriteExportFrames(AppContext& ctx, CommandScope& scope, FrameKind kind, const std::vector<int>& numbers,
                       std::vector<std::filesystem::path> files, ExportFormat format);

} // namespace kv
