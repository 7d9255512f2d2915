// JobRunner: the pool thread runs `work`, a queued call brings its end to the UI thread.
#include "shell/job_runner.h"

#include "core/worker_pool.h"
#include "shell/command_guard.h"
#include "shell/error_text.h"
#include "shell/user_prompts.h"

#include <QEventLoop>
#include <QTimer>

namespace kv {

struct JobRunner::Running {
    JobProgress progress;
    Work work;
    Finish finish;
    std::exception_ptr error;
    std::future<void> done;
};

JobRunner::JobRunner(UserPrompts& prompts, QObject* parent) : QObject(parent), prompts_(prompts) {
    poll_ = new QTimer(this);
    poll_->setInterval(100);
    connect(poll_, &QTimer::timeout, this, &JobRunner::pollProgress);
}

JobRunner::~JobRunner() {
    if (!running_) return;
    running_->progress.cancel_.store(true);
    // The work may read what its starter owns: it must end before they go.
    if (running_->done.valid()) WorkerPool::wait(running_->done);
}

bool JobRunner::start(const QString& title, Work work, Finish finish) {
    if (running_) return false;
    auto job = std::make_shared<Running>();
    job->work = std::move(work);
    job->finish = std::move(finish);
    running_ = job;
    title_ = title;
    emit busyChanged(true);
    emit started(title);
    emit progressChanged(0, 0);
    poll_->start();
    job->done = WorkerPool::shared().submit([job, this] {
        try {
            job->work(job->progress);
        } catch (...) {
            job->error = std::current_exception();
        }
        // The runner waits for this future in its destructor, so it is alive here; a
        // call queued to a runner being destroyed is dropped with it.
        QMetaObject::invokeMethod(this, [this, job] { end(job); }, Qt::QueuedConnection);
    });
    return true;
}

void JobRunner::cancel() {
    if (running_) running_->progress.cancel_.store(true);
}

void JobRunner::cancelAndWait() {
    if (!running_) return;
    std::shared_ptr<Running> job = running_;
    job->progress.cancel_.store(true);
    WorkerPool::wait(job->done);
    end(job); // the queued end that follows finds another job, or none, and does nothing
}

void JobRunner::pollProgress() {
    if (running_) emit progressChanged(running_->progress.value(), running_->progress.maximum());
}

void JobRunner::end(std::shared_ptr<Running> job) {
    if (job != running_) return;
    WorkerPool::wait(job->done);
    poll_->stop();
    QString error, details;
    JobOutcome outcome = JobOutcome::Done;
    if (job->error) {
        try {
            std::rethrow_exception(job->error);
        } catch (const JobCancelled&) {
            outcome = JobOutcome::Cancelled;
        } catch (const DetailedError& e) {
            outcome = JobOutcome::Failed;
            error = UserErrorText(e.what());
            details = QString::fromStdString(e.details());
        } catch (const std::exception& e) {
            outcome = JobOutcome::Failed;
            error = UserErrorText(e.what());
        } catch (...) {
            outcome = JobOutcome::Failed;
        }
        if (outcome == JobOutcome::Failed && error.isEmpty()) error = QStringLiteral("Unknown error");
    }
    // A cancel asked after the work's last check still counts: nothing is put in place.
    if (outcome == JobOutcome::Done && job->progress.cancelRequested()) outcome = JobOutcome::Cancelled;
    if (outcome == JobOutcome::Done && job->finish) {
        try {
            job->finish();
        } catch (const std::exception& e) {
            outcome = JobOutcome::Failed;
            error = UserErrorText(e.what());
        }
    }
    running_.reset();
    title_.clear();
    // The pool's task holds the job and the job its future: let go of both, and of what
    // the halves captured (a cancelled job's leftovers go with them).
    job->work = nullptr;
    job->finish = nullptr;
    job->done = std::future<void>();
    lastOutcome_ = outcome;
    if (outcome == JobOutcome::Failed) {
        if (!details.isEmpty())
            prompts_.errorWithDetails(error, details);
        else
            prompts_.error(error);
    }
    emit busyChanged(false);
    emit finished(outcome);
}

JobOutcome JobRunner::waitForIdle() {
    if (running_) {
        QEventLoop loop;
        connect(this, &JobRunner::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return lastOutcome_;
}

} // namespace kv
