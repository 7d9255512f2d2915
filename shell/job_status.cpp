/*
 * A status-bar widget that reacts to the JobRunner's signals. started shows it with a busy bar,
 * progressChanged fills the bar, and busyChanged enables Esc and hides the widget when the job
 * ends. Both Cancel and Esc call JobRunner::cancel.
 */
#include "shell/job_status.h"

#include "shell/job_runner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>

namespace kv {

JobStatus::JobStatus(JobRunner& jobs, QWidget* shortcutScope, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    title_ = new QLabel(this);
    bar_ = new QProgressBar(this);
    bar_->setMaximumWidth(200);
    bar_->setAccessibleName(tr("Job progress"));
    cancel_ = new QPushButton(tr("Cancel"), this);
    cancel_->setAccessibleName(tr("Cancel the running job"));
    cancel_->setToolTip(tr("Cancel the running job (Esc)"));
    row->addWidget(title_);
    row->addWidget(bar_);
    row->addWidget(cancel_);
    // The widget stays hidden until the first started signal.
    hide();

    connect(cancel_, &QPushButton::clicked, &jobs, &JobRunner::cancel);
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), shortcutScope);
    esc->setContext(Qt::WindowShortcut);
    // Esc is enabled only while busyChanged reports a running job, so it is not taken from the
    // window while idle.
    esc->setEnabled(false);
    connect(esc, &QShortcut::activated, &jobs, &JobRunner::cancel);
    connect(&jobs, &JobRunner::started, this, [this](const QString& title) {
        title_->setText(title);
        // The range 0..0 shows a busy bar until the first progress report arrives.
        bar_->setRange(0, 0);
        cancel_->setEnabled(true);
        show();
    });
    connect(&jobs, &JobRunner::progressChanged, this, &JobStatus::showProgress);
    connect(&jobs, &JobRunner::busyChanged, this, [this, esc](bool busy) {
        esc->setEnabled(busy);
        if (!busy) hide();
    });
}

void JobStatus::showProgress(int value, int maximum) {
    // No maximum yet: a busy bar rather than one stuck at 0 %.
    bar_->setRange(0, maximum > 0 ? maximum : 0);
    // The value is capped at the maximum, so value 12 with maximum 10 shows 10.
    if (maximum > 0) bar_->setValue(std::min(value, maximum));
}

} // namespace kv
