// One recording as the window runs it: the screen source, the recorder's clock on its
// thread, the frame files written on a writer thread as they come, and queued signals
// that bring each frame (with a thumbnail made off the UI thread), each measured delay,
// the countdown and the end to the UI thread.
#pragma once
#include "core/workspace.h"
#include "recording/recorded_frames.h"
#include "recording/recorder.h"

#include <QImage>
#include <QObject>
#include <QTimer>

#include <memory>

namespace kv {

struct RecordingRequest {
    ScreenSourceOptions source;
    RecorderOptions recorder;
    FrameKind kind = FrameKind::Captured; // the strip's frames, or the animation list's
    int firstNumber = 0;                  // frame i is written as number firstNumber + i
};

class RecordingSession : public QObject {
    Q_OBJECT
public:
    RecordingSession(const Workspace& workspace, RecordingRequest request, std::unique_ptr<ScreenSource> source,
                     QObject* parent = nullptr);
    ~RecordingSession() override;

    // Starts the source (it may ask the user: the portal) and the clock. Raises the
    // source's RecordingError.
    void start();
    // Asks the recording to end; safe from any thread.
    void stop();
    bool running() const { return recorder_ && recorder_->running(); }
    // Once ended(): joins the threads, delivers the signals still queued, stops the source
    // and returns what the clock did. Raises what stopped the recording (a source error,
    // a frame file that could not be written, a stream of black frames).
    RecordingStats finish();

    ScreenRegion region() const { return source_->region(); }
    int number(int index) const { return files_.number(index); }
    const std::vector<int>& delaysMs() const { return files_.delaysMs(); }

signals:
    void countdown(int secondsLeft);
    // Frame `index` is written as frame file `number`.
    void frameRecorded(int index, int number, const QImage& thumbnail);
    void delayMeasured(int index, int delayMs);
    void progress(int frames, qint64 elapsedMs);
    // The clock's thread has ended (stopped, timed out or failed): call finish().
    void ended();

private:
    class NotifyingSink;
    RecordingRequest request_;
    std::unique_ptr<ScreenSource> source_;
    WorkspaceFrameSink files_;
    std::unique_ptr<NotifyingSink> notifier_;
    std::unique_ptr<QueuedFrameSink> queue_;
    SteadyRecordingClock clock_;
    std::unique_ptr<Recorder> recorder_;
    QTimer watch_; // notices the clock's thread ending
    bool sourceStarted_ = false;
};

} // namespace kv
