// The transition group's controls and the Add command: compose the two end frames, render
// the nine steps and insert each as a new full-canvas animation frame after the marked one.
#include "transitions/page/transition_group.h"

#include "shell/app_context.h"
#include "shell/command_guard.h"
#include "shell/session_state.h"
#include "composer/composition.h"
#include "composer/page/gif_manager_page.h"
#include "core/workspace.h"
#include "formats/picture_loader.h"
#include "transitions/effect_list.h"
#include "transitions/generator.h"
#include "transitions/page/scratch_lease.h"
#include "transitions/page/transition_sample_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <optional>

namespace kv {

namespace {
const QString kControlsName = QStringLiteral("TransitionGroupControls");
// Gauge steps of a run: one before the loop, one per step, one to finish.
constexpr int kGaugeMaximum = kTransitionStepCount + 1;
} // namespace

TransitionGroupControls::TransitionGroupControls(GifManagerPage& page, AppContext& ctx)
    : QObject(page.TransitionGroup()), page_(page), ctx_(ctx) {
    setObjectName(kControlsName);
    QGroupBox* group = page.TransitionGroup();
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(4, 2, 4, 2);

    comboBox8_ = new QComboBox(group);
    comboBox8_->setObjectName(QStringLiteral("ComboBox8"));
    for (std::string_view name : kTransitionEffectNames)
        comboBox8_->addItem(QString::fromLatin1(name.data(), qsizetype(name.size())));
    comboBox8_->setEditable(false);
    comboBox8_->setMaxVisibleItems(20);
    comboBox8_->setCurrentIndex(0);
    grid->addWidget(comboBox8_, 0, 0, 1, 2);

    sample_ = new QPushButton(QStringLiteral("Sample"), group);
    grid->addWidget(sample_, 1, 0);
    add_ = new QPushButton(QStringLiteral("Add"), group);
    add_->setToolTip(QStringLiteral("Add the transition effect \nfrom the marked image \nup to the next image"));
    grid->addWidget(add_, 1, 1);

    connect(add_, &QPushButton::clicked, this, &TransitionGroupControls::AddClick);
    connect(sample_, &QPushButton::clicked, this, &TransitionGroupControls::SampleClick);

    transitForm_ = new TTransitForm(ctx.state, ctx.commands, page.window());
    transitForm_->hide();
}

void TransitionGroupControls::AddClick() {
    ctx_.commands.Run(BusyCursor::AppStarting, [&](CommandScope& s) {
        const int j = page_.SelectedIndex();
        const int c0 = page_.Count();
        if (!(c0 > 0 && j != -1 && j < c0 - 1)) return;
        const CanvasParams canvas = page_.Params();
        // An empty canvas would give empty frame files that nothing can read back.
        if (canvas.width <= 0 || canvas.height <= 0) return;
        s.ShowGauge(kGaugeMaximum);

        const FrameEntry from = page_.Entry(j), to = page_.Entry(j + 1);
        ScratchLease lease(ctx_.state);
        {
            // A missing frame file leaves its end picture as the bare background.
            const std::optional<TBitmap> a = ReadAnimationFrame(ctx_.workspace, from.number);
            const std::optional<TBitmap> b = ReadAnimationFrame(ctx_.workspace, to.number);
            ComposeTransitionEnds(lease.Scratch(), canvas.width, canvas.height, canvas.background,
                                  {a ? &*a : nullptr, from.offX, from.offY}, {b ? &*b : nullptr, to.offX, to.offY});
        }
        RenderTransitionSteps(
            lease.Scratch(), [&](int) { return comboBox8_->currentIndex(); },
            [&](int k, const TBitmap& step) {
                s.SetProgress(k + 1);
                s.PumpMessages();
                const int n = ctx_.state.NextAnimationNumber;
                ctx_.workspace.WriteFrame(FrameKind::Animation, n, [&](const std::filesystem::path& path) {
                    ctx_.workImage.SaveToFileBMP(path, step);
                });
                page_.InsertEntry(j + k, n);
                ++ctx_.state.NextAnimationNumber;
            });
    });
}

void TransitionGroupControls::SampleClick() {
    // The dialog renders into the scratch bitmaps a running command may be using.
    if (ctx_.commands.Busy()) return;
    transitForm_->exec();
}

TransitionGroupControls* FindTransitionGroup(const GifManagerPage& page) {
    return page.TransitionGroup()->findChild<TransitionGroupControls*>(kControlsName, Qt::FindDirectChildrenOnly);
}

TransitionGroupControls* InstallTransitionGroup(GifManagerPage& page, AppContext& ctx) {
    if (TransitionGroupControls* existing = FindTransitionGroup(page)) return existing;
    return new TransitionGroupControls(page, ctx);
}

} // namespace kv
