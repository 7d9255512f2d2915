// The transition group's controls and the Add command: compose the two end frames, render
// the nine steps and insert each as a new full-canvas animation frame after the marked one.
#include "transitions/page/transition_group.h"

#include "shell/app_context.h"
#include "shell/command_guard.h"
#include "shell/job_runner.h"
#include "shell/session_state.h"
#include "composer/composition.h"
#include "composer/page/gif_manager_page.h"
#include "core/workspace.h"
#include "formats/picture_loader.h"
#include "transitions/effect_list.h"
#include "transitions/generator.h"
#include "transitions/page/effect_combo.h"
#include "transitions/page/transition_sample_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <memory>
#include <optional>

namespace kv {

namespace {
const QString kControlsName = QStringLiteral("TransitionGroupControls");
} // namespace

TransitionGroupControls::TransitionGroupControls(GifManagerPage& page, AppContext& ctx)
    : QObject(page.transitionGroup()), page_(page), ctx_(ctx) {
    setObjectName(kControlsName);
    QGroupBox* group = page.transitionGroup();
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(4, 2, 4, 2);

    effectCombo_ = NewEffectCombo(group);
    grid->addWidget(effectCombo_, 0, 0, 1, 2);

    sample_ = new QPushButton(tr("Sample"), group);
    grid->addWidget(sample_, 1, 0);
    add_ = new QPushButton(tr("Add"), group);
    add_->setToolTip(tr("Add the transition effect \nfrom the marked image \nup to the next image"));
    grid->addWidget(add_, 1, 1);

    connect(add_, &QPushButton::clicked, this, &TransitionGroupControls::add);
    connect(&ctx.jobs, &JobRunner::finished, this, [this] { inserting_ = false; });
    connect(sample_, &QPushButton::clicked, this, &TransitionGroupControls::showSample);

    sampleDialog_ = new TransitionSampleDialog(ctx.state, ctx.commands, page.window());
    sampleDialog_->hide();
}

void TransitionGroupControls::add() {
    if (ctx_.jobs.busy() || ctx_.commands.busy()) return;
    const int j = page_.selectedIndex();
    const int c0 = page_.count();
    if (!(c0 > 0 && j != -1 && j < c0 - 1)) return;
    const CanvasParams canvas = page_.canvasParams();
    // An empty canvas would give empty frame files that nothing can read back.
    if (canvas.width <= 0 || canvas.height <= 0) return;

    // The steps are rendered on the pool; the list gets them, as one undo step, once all
    // nine are there. Cancelled, the list stays as it was.
    struct Run {
        AnimationModel::TransitionSource source;
        std::vector<Raster> steps;
    };
    auto run = std::make_shared<Run>();
    run->source = page_.model().transitionSource(j);
    // The effect shown when Add is pressed makes every step; the list may change meanwhile.
    const int effect = effectCombo_->currentIndex();
    inserting_ = ctx_.jobs.start(
        tr("Inserting transition"),
        [run, effect](JobProgress& progress) {
            progress.setMaximum(kTransitionStepCount - 1);
            run->steps = AnimationModel::renderTransition(
                run->source, [effect](int) { return effect; },
                [&](int k) {
                    progress.setValue(k);
                    progress.checkCancelled();
                });
        },
        [this, run, j] {
            AnimationModel& model = page_.model();
            // The ends are where they were (the list's commands wait for the job).
            if (j + 1 >= model.count() || model.at(j).frame != run->source.first.frame) return;
            page_.changeAnimation(tr("Insert transition"), [&] { model.insertTransitionSteps(j, std::move(run->steps)); });
        });
}

void TransitionGroupControls::showSample() {
    // The dialog renders into the scratch bitmaps a running command may be using, and
    // draws from the random sequence a transition being inserted draws from.
    if (ctx_.commands.busy() || inserting_) return;
    sampleDialog_->exec();
}

TransitionGroupControls* FindTransitionGroup(const GifManagerPage& page) {
    return page.transitionGroup()->findChild<TransitionGroupControls*>(kControlsName, Qt::FindDirectChildrenOnly);
}

TransitionGroupControls* InstallTransitionGroup(GifManagerPage& page, AppContext& ctx) {
    if (TransitionGroupControls* existing = FindTransitionGroup(page)) return existing;
    return new TransitionGroupControls(page, ctx);
}

} // namespace kv
