// The shared half of the separate-image export commands.
#include "shell/frame_export_command.h"

#include "shell/app_context.h"
#include "shell/command_guard.h"
#include "shell/session_state.h"

namespace kv {

Raster ExportPreviewFrame(const AppContext& ctx, FrameKind kind, int number) {
    std::optional<Raster> picture = ctx.workspace.readFrame(kind, number);
    return picture ? std::move(*picture) : Raster();
}

void WriteExportFrames(AppContext& ctx, CommandScope& scope, FrameKind kind, const std::vector<int>& numbers,
                       std::vector<std::filesystem::path> files, ExportFormat format) {
    PictureParams& params = ctx.state.exportWriterParams;
    ApplyExportSettings(format, ctx.state.exportSettings, params);

    ExportFramesJob job;
    job.format = format;
    job.files = std::move(files);
    // Frame files are read here, on this thread, in order: the rename protocol is not
    // one to run twice at once, and a missing frame needs the one before it.
    std::shared_ptr<const Raster> previous;
    job.pictureAt = [&](int i) {
        if (std::optional<Raster> picture = ctx.workspace.readFrame(kind, numbers[std::size_t(i)]))
            previous = std::make_shared<const Raster>(std::move(*picture));
        return ExportPicture{previous, {}};
    };
    ExportFramesHooks hooks;
    hooks.beforeFrame = [&](int) { scope.pumpMessages(); };
    hooks.frameDone = [&](int i) { scope.setProgress(i); };
    ExportFrames(job, params, hooks);
}

} // namespace kv
