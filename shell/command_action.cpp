// CommandAction: a menu action and its page button kept as one command.
#include "shell/command_action.h"

#include "shell/job_runner.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>

namespace kv {

CommandAction* CommandAction::bind(QAction* action, QAbstractButton* button, JobRunner* jobs, WhileJob rule) {
    return new CommandAction(action, button, rule == WhileJob::Blocked ? jobs : nullptr, rule);
}

CommandAction* CommandAction::block(QAction* action, JobRunner& jobs) {
    return new CommandAction(action, nullptr, &jobs, WhileJob::Blocked);
}

CommandAction::CommandAction(QAction* action, QAbstractButton* button, JobRunner* jobs, WhileJob rule)
    : QObject(action), action_(action), button_(button), watchedButton_(button), jobs_(jobs), rule_(rule) {
    if (button_) {
        wanted_ = button_->isEnabled();
        button_->installEventFilter(this);
        connect(action, &QAction::triggered, button_, [b = button_] {
            if (b && b->isEnabled()) b->click();
        });
    } else {
        // Whoever else sets the action (the undo stack) says what it wants.
        wanted_ = action->isEnabled();
        connect(action, &QAction::enabledChanged, this, [this](bool on) {
            if (applying_) return;
            wanted_ = on;
            apply();
        });
    }
    if (jobs_) connect(jobs_, &JobRunner::busyChanged, this, &CommandAction::apply);
    apply();
}

bool CommandAction::eventFilter(QObject* watched, QEvent* event) {
    // The event's kind first, and the button compared as an object: a button on its way out
    // (focus and hide events from its destructor) is no longer a QAbstractButton, and
    // reading button_ would cast it to one.
    if (event->type() == QEvent::EnabledChange && watched == watchedButton_ && !applying_) {
        // The page changed the command's state: that is what it wants, the job rule on top.
        wanted_ = button_->isEnabled();
        apply();
    }
    return QObject::eventFilter(watched, event);
}

void CommandAction::apply() {
    const bool on = wanted_ && !(jobs_ && rule_ == WhileJob::Blocked && jobs_->busy());
    applying_ = true;
    if (button_ && button_->isEnabled() != on) button_->setEnabled(on);
    if (action_) action_->setEnabled(on && gate_);
    applying_ = false;
}

void CommandAction::setGate(bool open) {
    gate_ = open;
    apply();
}

void NameShortcutInToolTip(QAction* action) {
    QString text = action->text();
    text.remove(QLatin1String("...")).remove(QChar(0x2026));
    for (int i = text.indexOf(QLatin1Char('&')); i >= 0; i = text.indexOf(QLatin1Char('&'), i + 1)) text.remove(i, 1);
    const QKeySequence key = action->shortcut();
    action->setToolTip(key.isEmpty() ? text
                                     : QStringLiteral("%1 (%2)").arg(text, key.toString(QKeySequence::NativeText)));
}

} // namespace kv
