// The GIF page's Save as for the animated formats beside GIF: the file name and the
// format's options asked by AnimationSaveDialog, the list saved by the engine kelvora-cli
// save uses.
#include "composer/page/gif_manager_page.h"

#include "composer/page/page_support.h"
#include "core/workspace.h"
#include "export/animation_list_save.h"
#include "export/page/animation_save_dialog.h"
#include "shell/command_guard.h"
#include "shell/session_state.h"
#include "shell/user_prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QRadioButton>

namespace kv {

QString GifManagerPage::saveAnimationAs() {
    QString saved;
    ctx_.commands.run(BusyCursor::None, [&](CommandScope& s) {
        if (model_.empty()) {
            ctx_.prompts.warn(tr("The animation list is empty."));
            return;
        }
        const int delay = model_.delayMs();
        if (delay < 10 || delay > 60000) {
            ctx_.prompts.warn(tr("The frame delay should be 10...60000 milliseconds."));
            return;
        }
        AnimationListSave list;
        // The frames are read from the files the animation keeps of them.
        model_.store().flush();
        list.entries = model_.frameEntries();
        list.params = canvasParams();
        list.delayMs = delay;
        list.backward = backward_->isChecked();

        const QString base = lastImportName_.isEmpty() ? QStringLiteral("animation") : QFileInfo(lastImportName_).completeBaseName();
        const QString proposed = QDir(ctx_.state.lastSaveFolder).filePath(base + QStringLiteral(".webp"));
        AnimationSaveDialog dialog(ctx_.prompts, this);
        AnimationSaveChoice choice;
        if (!dialog.ask(proposed, SampleAnimationList(ctx_.workspace, list), model_.count(), choice)) return;
        OverrideCursor cursor(Qt::WaitCursor);
        s.showGauge(model_.count());
        SaveAnimationList(ctx_.workspace, list, *choice.format, choice.path, choice.options, [&](int i) {
            s.setProgress(i);
            s.pumpMessages();
        });
        saved = QString::fromStdString(choice.path.string());
    });
    return saved;
}

} // namespace kv
