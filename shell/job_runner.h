// JobRunner: runs one long command at a time off the UI thread, on the shared worker pool,
// with progress and Cancel, and hands its end back to the UI thread.
//
// A job is two halves. `work` runs on a pool thread: it computes into its own variables,
// reports progress, and checks for Cancel; it must not touch widgets or anything the UI
// thread may change meanwhile (copy what it reads before starting). `finish` runs on the
// UI thread after `work` returned normally and is where the result is put in place
// (lists, files renamed over their targets), so a cancelled or failed job changes
// nothing. A failure is shown through the prompts; a cancel is silent.
#pragma once
#include <QObject>
#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <future>
#include <memory>

class QTimer;

namespace kv {

class UserPrompts;

// Thrown by JobProgress::checkCancelled(); ends a job quietly.
class JobCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

// What the running `work` half sees. Thread-safe.
class JobProgress {
public:
    void setMaximum(int maximum) { maximum_.store(maximum); }
    void setValue(int value) { value_.store(value); }
    void advance(int by = 1) { value_.fetch_add(by); }
    bool cancelRequested() const { return cancel_.load(); }
    // Raises JobCancelled once Cancel was asked for.
    void checkCancelled() const {
        if (cancelRequested()) throw JobCancelled();
    }
    int maximum() const { return maximum_.load(); }
    int value() const { return value_.load(); }

private:
    friend class JobRunner;
    std::atomic<int> maximum_{0};
    std::atomic<int> value_{0};
    std::atomic<bool> cancel_{false};
};

enum class JobOutcome { Done, Cancelled, Failed };

class JobRunner : public QObject {
    Q_OBJECT
public:
    explicit JobRunner(UserPrompts& prompts, QObject* parent = nullptr);
    ~JobRunner() override; // cancels a running job and waits for it

    using Work = std::function<void(JobProgress&)>;
    using Finish = std::function<void()>;

    // Starts a job titled `title` ("Saving GIF"); false (and nothing runs) while another
    // job runs. `finish` runs on this object's thread when `work` has returned.
    bool start(const QString& title, Work work, Finish finish = {});
    bool busy() const { return running_ != nullptr; }
    QString title() const { return title_; }
    // Asks the running job to stop at its next check; its end comes as usual.
    void cancel();
    // Runs the event loop until no job runs (tests).
    JobOutcome waitForIdle();
    // Cancels the running job and waits for its `work` here, without running the event
    // loop; its end (Cancelled, or Failed when it failed first) is reported before this
    // returns. For what must not wait in an event loop: closing the window, an undo.
    void cancelAndWait();
    JobOutcome lastOutcome() const { return lastOutcome_; }

signals:
    void started(const QString& title);
    void progressChanged(int value, int maximum); // now and then while a job runs
    void finished(JobOutcome outcome);
    void busyChanged(bool busy);

private:
    struct Running;
    void end(std::shared_ptr<Running> job);
    void pollProgress();

    UserPrompts& prompts_;
    std::shared_ptr<Running> running_;
    QString title_;
    JobOutcome lastOutcome_ = JobOutcome::Done;
    QTimer* poll_ = nullptr;
};

} // namespace kv
