// CommandGuard: the busy cursor, the gauge, the error box and the clean-up around every
// user command.
#include "shell/command_guard.h"

#include "shell/error_text.h"
#include "shell/user_prompts.h"

#include <QApplication>
#include <QCursor>
#include <exception>

namespace kv {

void CommandScope::showGauge(int maximum) {
    // Without a gauge, gaugeShown_ stays false, so setProgress is ignored as well.
    if (!gauge_) return;
    gauge_->showGauge(maximum);
    gaugeShown_ = true;
}

void CommandScope::setProgress(int value) {
    if (gauge_ && gaugeShown_) gauge_->setGaugeProgress(value);
}

void CommandScope::pumpMessages() { QCoreApplication::processEvents(); }

CommandGuard::CommandGuard(UserPrompts& prompts, ProgressGauge* gauge, QObject* parent)
    : QObject(parent), prompts_(prompts), gauge_(gauge) {}

bool CommandGuard::run(BusyCursor cursor, const std::function<void(CommandScope&)>& body) {
    // Guards against re-entry: body may call pumpMessages, and a command triggered from there is
    // refused with false.
    if (running_) return false;
    running_ = true;
    CommandScope scope(gauge_);
    // The cursor is overridden only under a QApplication. cleanUp tests the same `gui` and
    // `cursor`, so each override is paired with exactly one restore.
    const bool gui = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    if (gui && cursor != BusyCursor::None)
        QApplication::setOverrideCursor(cursor == BusyCursor::Hourglass ? Qt::WaitCursor : Qt::BusyCursor);
    // Restores cursor and gauge on every way out, before any error box is shown.
    auto cleanUp = [&] {
        if (scope.gaugeShown_ && gauge_) gauge_->hideGauge();
        scope.gaugeShown_ = false;
        if (gui && cursor != BusyCursor::None) QApplication::restoreOverrideCursor();
    };
    QString error, details;
    try {
        body(scope);
    } catch (const DetailedError& e) {
        error = UserErrorText(e.what());
        details = QString::fromStdString(e.details());
    } catch (const std::exception& e) {
        error = UserErrorText(e.what());
        // UserErrorText returns an empty text for an empty what(), so a fallback message is
        // needed.
        if (error.isEmpty()) error = QStringLiteral("Unknown error");
    } catch (...) {
        error = QStringLiteral("Unknown error");
    }
    // Cursor and gauge are restored before any prompt, so an error box never appears under the
    // busy cursor.
    cleanUp();
    if (!details.isEmpty())
        prompts_.errorWithDetails(error, details);
    else if (!error.isNull())
        prompts_.error(error);
    // Every exception is caught above, so running_ is always cleared, but only once the prompt
    // call has returned.
    running_ = false;
    emit commandFinished();
    return true;
}

} // namespace kv
