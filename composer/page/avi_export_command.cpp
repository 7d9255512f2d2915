// The AVI export commands: the checks and dialogs of the window around the export of
// composer/avi_export.
#include "composer/page/avi_export_command.h"

#include "composer/avi_export.h"
#include "composer/page/gif_manager_page.h"
#include "shell/app_context.h"
#include "shell/command_guard.h"
#include "shell/job_runner.h"
#include "core/errors.h"
#include "core/file_ops.h"
#include "shell/session_state.h"
#include "shell/user_prompts.h"
#include "video/avi_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QRadioButton>

namespace kv {

namespace {

// Converts the writer's compressor list into the dialog's options in the same order. The first
// entry becomes the default when no compressor was chosen before.
QList<CompressorOption> CompressorOptions() {
    QList<CompressorOption> options;
    for (const AviCompressor& c : AviCompressors())
        options.append({QString::fromStdString(c.id), QString::fromStdString(c.name), c.hasQuality});
    return options;
}

} // namespace

QString AskAviTarget(AppContext& ctx) {
    // The name is taken as typed: no extension is added.
    const QString proposed = QDir(ctx.state.lastSaveFolder).filePath(QStringLiteral("animation.avi"));
    return ctx.prompts.saveFile(QCoreApplication::translate("kv::AviExportPage", "Export AVI"), proposed, QStringLiteral("AVI files (*.avi)"));
}

bool StartAviExportJob(AppContext& ctx, const QString& target, std::shared_ptr<const AviFrameSource> frames,
                       int delayMs) {
    const QList<CompressorOption> options = CompressorOptions();
    CompressorChoice initial{ctx.state.lastCompressorId, ctx.state.lastCompressorQuality};
    // An empty stored id, meaning nothing was chosen yet, falls back to the first option. With no
    // options at all it stays empty, and the empty choice then ends the command below.
    if (initial.id.isEmpty() && !options.isEmpty()) initial.id = options.first().id;
    const std::optional<CompressorChoice> chosen = ctx.prompts.chooseCompressor(options, initial);
    // A cancelled dialog or an empty id starts nothing and returns false. The stored choice is
    // updated only after a real pick.
    if (!chosen || chosen->id.isEmpty()) return false;
    ctx.state.lastCompressorId = chosen->id;
    ctx.state.lastCompressorQuality = chosen->quality;
    const AviCompressorChoice compressor{chosen->id.toStdString(), chosen->quality};

    // The pending save sits behind a shared pointer so that the work, which creates it, and the
    // finish, which commits it, see the same object.
    auto save = std::make_shared<std::unique_ptr<PendingSave>>();
    auto work = [save, frames, delayMs, compressor, file = std::filesystem::path(target.toStdString())](
                    JobProgress& progress) {
        progress.setMaximum(frames->count());
        // Any WriteError from creating the pending file is replaced by one fixed message.
        try {
            *save = std::make_unique<PendingSave>(file);
        } catch (const WriteError&) {
            throw WriteError("unable to create AVI file");
        }
        AviExportHooks hooks;
        hooks.chooseCompressor = [&] { return std::optional<AviCompressorChoice>(compressor); };
        hooks.progress = [&](int written) {
            progress.setValue(written);
            progress.checkCancelled();
        };
        // Any result other than Written drops the pending save, so the finish finds nothing to
        // commit.
        if (WriteAviFile((*save)->temp(), *frames, delayMs, hooks) != AviExportResult::Written) save->reset();
    };
    auto finish = [save] {
        if (*save) (*save)->commit();
    };
    return ctx.jobs.start(QCoreApplication::translate("AviExport", "Exporting AVI"), std::move(work), std::move(finish));
}

void ExportAnimationAsAvi(GifManagerPage& page, AppContext& ctx) {
    ctx.commands.run(BusyCursor::None, [&](CommandScope&) {
        const int delay = page.model().delayMs();
        if (!AviDelayValid(delay)) {
            ctx.prompts.warn(AviDelayWarning());
            return;
        }
        if (page.count() < 1) return; // pressed before the enabling tick caught up
        const QString target = AskAviTarget(ctx);
        if (target.isEmpty()) return;
        const CanvasParams params = page.canvasParams();
        // One rate: entries of differing delays are repeated to keep their time.
        int rateDelay = delay;
        // aviEntries may change rateDelay, the single rate of the clip. When every entry has the
        // same delay, the page's delay is used whatever it set.
        const std::vector<FrameEntry> entries = page.model().aviEntries(rateDelay);
        if (page.model().uniformDelay()) rateDelay = delay;
        // The frames are composed at the page's canvas size over its background colour, and the
        // backward button's state is passed on as the sequence order.
        StartAviExportJob(ctx, target,
                          std::make_shared<ListAviFrames>(page.model().store(), entries, params.width, params.height,
                                                          params.background, page.backward()->isChecked()),
                          rateDelay);
    });
}

} // namespace kv
