// The AVI export commands: the checks and dialogs of the window around the export of
// composer/avi_export.
#include "composer/page/avi_export_command.h"

#include "composer/avi_export.h"
#include "composer/page/gif_manager_page.h"
#include "shell/app_context.h"
#include "shell/command_guard.h"
#include "shell/session_state.h"
#include "shell/user_prompts.h"
#include "video/avi_writer.h"

#include <QApplication>
#include <QDir>
#include <QRadioButton>

namespace kv {

namespace {

// The hourglass from the moment the delay has passed its check.
struct HourglassCursor {
    HourglassCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~HourglassCursor() { QApplication::restoreOverrideCursor(); }
    HourglassCursor(const HourglassCursor&) = delete;
    HourglassCursor& operator=(const HourglassCursor&) = delete;
};

QList<CompressorOption> CompressorOptions() {
    QList<CompressorOption> options;
    for (const AviCompressor& c : AviCompressors())
        options.append({QString::fromStdString(c.id), QString::fromStdString(c.name), c.hasQuality});
    return options;
}

} // namespace

QString AskAviTarget(AppContext& ctx) {
    // The name is taken as typed: no extension is added.
    const QString proposed = QDir(ctx.state.LastSaveFolder).filePath(QStringLiteral("animation.avi"));
    return ctx.prompts.saveFile(QCoreApplication::translate("kv::AviExportPage", "Export AVI"), proposed, QStringLiteral("AVI files (*.avi)"));
}

void ExportFramesAsAvi(AppContext& ctx, CommandScope& scope, const QString& target, const AviFrameSource& frames,
                       int delayMs) {
    const int last = frames.count() - 1;
    AviExportHooks hooks;
    hooks.chooseCompressor = [&]() -> std::optional<AviCompressorChoice> {
        const QList<CompressorOption> options = CompressorOptions();
        CompressorChoice initial{ctx.state.LastCompressorId, ctx.state.LastCompressorQuality};
        if (initial.id.isEmpty() && !options.isEmpty()) initial.id = options.first().id;
        QApplication::setOverrideCursor(Qt::ArrowCursor); // a dialog is no time for the hourglass
        const std::optional<CompressorChoice> chosen = ctx.prompts.chooseCompressor(options, initial);
        QApplication::restoreOverrideCursor();
        if (!chosen || chosen->id.isEmpty()) return std::nullopt;
        ctx.state.LastCompressorId = chosen->id;
        ctx.state.LastCompressorQuality = chosen->quality;
        return AviCompressorChoice{chosen->id.toStdString(), chosen->quality};
    };
    hooks.progress = [&](int written) { scope.setProgress(std::min(written, std::max(last, 0))); };
    hooks.whileWaiting = [&] { scope.pumpMessages(); };
    ExportAvi(target.toStdString(), frames, delayMs, hooks);
}

void ExportAnimationAsAvi(GifManagerPage& page, AppContext& ctx) {
    ctx.commands.run(BusyCursor::None, [&](CommandScope& s) {
        const int delay = ctx.state.AnimationDelay;
        if (!AviDelayValid(delay)) {
            ctx.prompts.warn(AviDelayWarning());
            return;
        }
        if (page.count() < 1) return; // pressed before the enabling tick caught up
        HourglassCursor cursor;
        s.showGauge(page.count() - 1);
        const QString target = AskAviTarget(ctx);
        if (target.isEmpty()) return;
        const CanvasParams params = page.canvasParams();
        const ListAviFrames frames(ctx.workspace, page.list().entries, params.width, params.height,
                                   params.background, page.backward()->isChecked());
        ExportFramesAsAvi(ctx, s, target, frames, delay);
    });
}

} // namespace kv
