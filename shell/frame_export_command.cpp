// The shared half of the separate-image export commands.
#include "shell/frame_export_command.h"

#include "shell/app_context.h"
#include "shell/command_guard.h"
#include "shell/job_runner.h"
#include "shell/session_state.h"

#include "core/errors.h"
#include "core/file_ops.h"

#include <QCoreApplication>
#include <memory>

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

bool StartExportFramesJob(AppContext& ctx, FrameKind kind, std::vector<int> numbers,
                          std::vector<std::filesystem::path> files, ExportFormat format, const StartJob& start) {
    struct Shared {
        std::vector<std::unique_ptr<PendingSave>> saves;
        PictureParams params;
        std::size_t written = 0;  // files complete, in order
        std::exception_ptr error; // what ended the export early; the files before it are kept
    };
    auto shared = std::make_shared<Shared>();
    shared->params = ctx.state.exportWriterParams;
    ApplyExportSettings(format, ctx.state.exportSettings, shared->params);
    const Workspace& workspace = ctx.workspace;
    auto work = [shared, &workspace, kind, numbers = std::move(numbers), files = std::move(files),
                 format](JobProgress& progress) {
        progress.setMaximum(int(files.size()));
        ExportFramesJob job;
        job.format = format;
        std::shared_ptr<const Raster> previous;
        job.pictureAt = [&](int i) {
            if (std::optional<Raster> picture = workspace.readFrame(kind, numbers[std::size_t(i)]))
                previous = std::make_shared<const Raster>(std::move(*picture));
            return ExportPicture{previous, {}};
        };
        ExportFramesHooks hooks;
        hooks.beforeFrame = [&](int) { progress.checkCancelled(); };
        hooks.frameDone = [&](int i) {
            shared->written = std::size_t(i) + 1;
            progress.setValue(i + 1);
            progress.checkCancelled();
        };
        try {
            for (std::size_t i = 0; i < files.size(); ++i) {
                progress.checkCancelled();
                // One sweep of leftovers per folder is enough: the first file's.
                shared->saves.push_back(
                    std::make_unique<PendingSave>(files[i], i == 0 ? StaleSaves::Remove : StaleSaves::Keep, false));
                job.files.push_back(shared->saves.back()->temp());
            }
            ExportFrames(job, shared->params, hooks);
        } catch (const JobCancelled&) {
            throw;
        } catch (const WriteError& e) {
            // The message names the temporary file; the user chose its target.
            std::string text = e.what();
            for (std::size_t i = 0; i < job.files.size(); ++i) {
                const std::string temp = job.files[i].string();
                if (const std::size_t at = text.find(temp); at != std::string::npos) {
                    text.replace(at, temp.size(), files[i].string());
                    break;
                }
            }
            shared->error = std::make_exception_ptr(WriteError(text));
        } catch (...) {
            shared->error = std::current_exception();
        }
    };
    // A failed export keeps the files before the one that failed, as writing them one by
    // one would; a cancelled one keeps none.
    auto finish = [shared, &ctx] {
        for (std::size_t i = 0; i < shared->written && i < shared->saves.size(); ++i) shared->saves[i]->commit();
        ctx.state.exportWriterParams = shared->params;
        if (shared->error) std::rethrow_exception(shared->error);
    };
    return start(QCoreApplication::translate("FrameExport", "Saving images"), std::move(work), std::move(finish));
}

} // namespace kv
