// CommandGuard: every user command runs inside it. It shows the busy cursor, hands the
// command a progress gauge, shows a failing command's error in an error box, restores
// everything on every way out, and refuses a second command while one runs (also one
// started from the once-per-frame message pump).
#pragma once
#include <QObject>
#include <functional>

#include "core/errors.h"

#include <string>

namespace kv {

class UserPrompts;

// An error whose message is a sentence for the user, with the underlying reason (a
// library's own text) kept apart for the error box's details.
class DetailedError : public KelvoraError {
public:
    DetailedError(const std::string& text, std::string details)
        : KelvoraError(text), details_(std::move(details)) {}
    const std::string& details() const { return details_; }

private:
    std::string details_;
};

enum class BusyCursor {
    None,
    Hourglass,   // loops over many frames (Qt::WaitCursor)
    AppStarting, // commands on one frame (Qt::BusyCursor)
};

// The progress gauge in the status bar.
class ProgressGauge {
public:
    virtual ~ProgressGauge() = default;
    virtual void showGauge(int maximum) = 0; // minimum 0, maximum, progress 0, visible, placed
    virtual void setGaugeProgress(int value) = 0;
    virtual void hideGauge() = 0; // progress to maximum, to 0, invisible
};

// What a running command may use.
class CommandScope {
public:
    void showGauge(int maximum);
    void setProgress(int value);
    // Lets pending window messages run once (other commands are refused meanwhile).
    void pumpMessages();

private:
    friend class CommandGuard;
    explicit CommandScope(ProgressGauge* gauge) : gauge_(gauge) {}
    ProgressGauge* gauge_;
    bool gaugeShown_ = false;
};

class CommandGuard : public QObject {
    Q_OBJECT
public:
    explicit CommandGuard(UserPrompts& prompts, ProgressGauge* gauge = nullptr, QObject* parent = nullptr);
    void setGauge(ProgressGauge* gauge) { gauge_ = gauge; }

    // Runs `body`; returns false (and runs nothing) when another command is running.
    // Errors thrown by `body` are shown through UserPrompts::Error and end the command.
    bool run(BusyCursor cursor, const std::function<void(CommandScope&)>& body);
    bool busy() const { return running_; }

signals:
    // Emitted after a command has ended, however it ended.
    void commandFinished();

private:
    UserPrompts& prompts_;
    ProgressGauge* gauge_;
    bool running_ = false;
};

} // namespace kv
