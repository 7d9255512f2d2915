// One command, two faces: a menu action and the page button that runs it share one
// enabled state, and commands that would conflict with a running job are off meanwhile.
#pragma once
#include <QObject>
#include <QPointer>

class QAbstractButton;
class QAction;

namespace kv {

class JobRunner;

// Whether a command may run beside a job (viewing, playing, help) or must wait for it
// (anything that changes the strip, the animation list, frame files or the user's files).
enum class WhileJob { Allowed, Blocked };

class CommandAction : public QObject {
    Q_OBJECT
public:
    // Triggering `action` clicks `button` (so the button's own handler runs, and only when
    // the button is enabled). The button's enabled state, as its page sets it, is the
    // command's: the action follows it on every change. With WhileJob::Blocked both are
    // disabled while `jobs` runs and come back to what the page set once it ends.
    static CommandAction* bind(QAction* action, QAbstractButton* button, JobRunner* jobs, WhileJob rule);
    // An action without a button: only the job rule.
    static CommandAction* block(QAction* action, JobRunner& jobs);
    // A further condition on the action alone (its page is the one shown); the button
    // keeps the page's state.
    void setGate(bool open);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CommandAction(QAction* action, QAbstractButton* button, JobRunner* jobs, WhileJob rule);
    void apply();

    QPointer<QAction> action_;
    QPointer<QAbstractButton> button_;
    const QObject* watchedButton_; // the same button, for comparing without a cast
    JobRunner* jobs_;
    WhileJob rule_;
    bool wanted_ = true; // the enabled state the page gave the button
    bool gate_ = true;
    bool applying_ = false;
};

// "Save GIF (Ctrl+S)": the action's text without its mnemonic, with the shortcut in the
// desktop's words; set as the action's tool tip.
void NameShortcutInToolTip(QAction* action);

} // namespace kv
