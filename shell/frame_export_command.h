// What the two separate-image export commands (GIF manager page, captured strip) share:
// the first frame the save-parameters dialog previews, and writing the frames with the
// export writer while the window keeps running.
#pragma once
#include "core/workspace.h"
#include "export/frame_export.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <vector>

namespace kv {

struct AppContext;
class CommandScope;
class JobProgress;

// Frame `number`'s picture for the dialog's preview; empty when its stored file is missing.
Raster ExportPreviewFrame(const AppContext& ctx, FrameKind kind, int number);

// Inside a running command: writes frame numbers[i] of `kind` as files[i] in `format`
// with the export settings applied once to the export writer's parameters. Pending window
// messages run once per frame; the gauge follows the frames written. A frame whose
// stored file is missing is written with the picture of the frame before it (none
// before it: no file). The first error ends the command with the files before it kept.
void WriteExportFrames(AppContext& ctx, CommandScope& scope, FrameKind kind, const std::vector<int>& numbers,
                       std::vector<std::filesystem::path> files, ExportFormat format);

// The same as a job of the window: the frames are read and encoded on the worker pool,
// each file written to a temporary file beside its target; when the job ends normally the
// temporary files take their targets' names and the export writer's parameters keep what
// the export left in them. Cancelled or failed: no target is touched. `start` starts the
// job (ctx.jobs.start, or the strip's start that marks its frames in use); false when
// another job runs.
using StartJob = std::function<bool(const QString& title, std::function<void(JobProgress&)> work,
                                    std::function<void()> finish)>;
bool StartExportFramesJob(AppContext& ctx, FrameKind kind, std::vector<int> numbers,
                          std::vector<std::filesystem::path> files, ExportFormat format, const StartJob& start);

} // namespace kv
