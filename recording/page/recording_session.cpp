// The recording's threads and their hand-over to the UI thread.
#include "recording/page/recording_session.h"

#include "recording/portal_source.h"
#include "shell/thumbnail_view.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace kv {

// Passes each frame on to the files, then tells the UI thread (queued, so the writer
// never waits for it). Runs on the queue's writer thread.
class RecordingSession::NotifyingSink : public RecordedFrameSink {
public:
    // Holds a reference to the session, so the session must outlive this sink; the queue that
    // calls it from the writer thread is reset in the session's destructor before members go.
    NotifyingSink(RecordingSession& session) : session_(session) {}
    // Runs on the writer thread: the frame is written first, then the thumbnail is scaled there,
    // so the scaling cost stays off the UI thread.
    void addFrame(int index, const Raster& picture) override {
        session_.files_.addFrame(index, picture);
        const QSize size = ThumbnailStrip::thumbnailSize(picture.width(), picture.height());
        const QImage thumbnail = ToQImage(picture).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Read after addFrame, so the number is the one the file for this frame was just written
        // under.
        const int number = session_.files_.number(index);
        // Captures the session by pointer and the index, number and thumbnail by value, so the
        // queued call on the session's thread carries its own copies and never touches the
        // writer's state.
        QMetaObject::invokeMethod(
            &session_, [s = &session_, index, number, thumbnail] { emit s->frameRecorded(index, number, thumbnail); },
            Qt::QueuedConnection);
    }
    void setDelay(int index, int delayMs) override {
        session_.files_.setDelay(index, delayMs);
        QMetaObject::invokeMethod(
            &session_, [s = &session_, index, delayMs] { emit s->delayMeasured(index, delayMs); },
            Qt::QueuedConnection);
    }

private:
    RecordingSession& session_;
};

RecordingSession::RecordingSession(const Workspace& workspace, RecordingRequest request,
                                   std::unique_ptr<ScreenSource> source, QObject* parent)
    : QObject(parent), request_(request), source_(std::move(source)),
      files_(workspace, request.kind, request.firstNumber) {
    // The recorder's thread ending is noticed by polling running() every 50 ms rather than through
    // a callback.
    watch_.setInterval(50);
    connect(&watch_, &QTimer::timeout, this, [this] {
        // Nothing fires before start() has made recorder_; stopping the timer before emitting
        // keeps ended() from being sent twice.
        if (recorder_ && !recorder_->running()) {
            watch_.stop();
            emit ended();
        }
    });
}

RecordingSession::~RecordingSession() {
    // Threads end before the sinks and the source they use.
    recorder_.reset();
    // The queue goes after the recorder that feeds it and before notifier_, which the queue calls.
    queue_.reset();
    // Only a source that was started is stopped, and its errors are swallowed because a destructor
    // must not throw.
    if (sourceStarted_) try {
            source_->stop();
        } catch (...) {
        }
}

// Order matters: the source starts first (it may throw, leaving no threads), then the sink chain
// notifier and queue, then the recorder that feeds the queue, then the watch.
void RecordingSession::start() {
    source_->start(request_.source);
    sourceStarted_ = true;
    // Only a portal source carries a restore token; it is saved right after the start so a later
    // session can reuse the user's choice.
    if (const auto* portal = dynamic_cast<const PortalScreenSource*>(source_.get()))
        KeepPortalRestoreToken(portal->restoreToken());
    notifier_ = std::make_unique<NotifyingSink>(*this);
    queue_ = std::make_unique<QueuedFrameSink>(*notifier_);
    RecorderEvents events;
    events.countdown = [this](int left) {
        QMetaObject::invokeMethod(this, [this, left] { emit countdown(left); }, Qt::QueuedConnection);
    };
    events.progress = [this](const RecordingStats& s) {
        const int frames = s.frames;
        // Elapsed time from clock ticks in 64-bit, multiplying before dividing: at 25 fps, 50
        // ticks give 50 * 1000 / 25 = 2000 ms.
        const qint64 ms = s.ticks * 1000LL / request_.recorder.fps;
        QMetaObject::invokeMethod(this, [this, frames, ms] { emit progress(frames, ms); }, Qt::QueuedConnection);
    };
    recorder_ = std::make_unique<Recorder>(*source_, *queue_, clock_, request_.recorder, std::move(events));
    recorder_->start();
    watch_.start();
}

void RecordingSession::stop() {
    if (recorder_) recorder_->stop();
}

// Needs start() to have run, since recorder_ and queue_ are dereferenced. Every step runs even
// when an earlier one throws; only the first failure is kept and rethrown at the end.
RecordingStats RecordingSession::finish() {
    watch_.stop();
    std::exception_ptr failure;
    RecordingStats stats;
    try {
        stats = recorder_->wait();
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        queue_->finish();
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    // Every frame written is announced before an error is raised, so none is left out.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    // Cleared before stop() so the destructor does not stop the source a second time, even when
    // this stop throws.
    sourceStarted_ = false;
    try {
        source_->stop();
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    if (failure) std::rethrow_exception(failure);
    return stats;
}

} // namespace kv
