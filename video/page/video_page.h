// The "Video" page: opens, plays, seeks and steps a video and captures its frames.
#pragma once
#include "shell/app_context.h"
#include "shell/page.h"

#include <QString>

#include <cstdint>
#include <memory>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSlider;
class QToolButton;

namespace kv {

class TVideoSource;
class TVideoWindow;
class TSeekTrackBar;

class VideoPage : public TPage {
    Q_OBJECT
public:
    VideoPage(AppContext& context, QWidget* parent = nullptr);
    ~VideoPage() override;
    // Stops playback when another page becomes active.
    void PageDeactivated() override;
    // Empties the playback graph before the workspace is removed.
    void WindowClosing() override;

    // The open dialog's filter.
    static const QString& OpenFilter();

    // The page's commands (the controls' handlers).
    void btOpenClick();
    void btnPlayClick();
    void btnPauseClick();
    void btnStopClick();
    void btnStepClick();
    void btnGotoClick();
    void btCaptureClick();
    void SoundLevelChange();
    void TrackBarTimer(std::int64_t current, std::int64_t duration);

    // The controls, for the window and for tests.
    QPushButton* OpenButton() const { return btOpen_; }
    QPushButton* CaptureButton() const { return btCapture_; }
    QToolButton* PlayButton() const { return btnPlay_; }
    QToolButton* PauseButton() const { return btnPause_; }
    QToolButton* StopButton() const { return btnStop_; }
    QToolButton* StepButton() const { return btnStep_; }
    QToolButton* GotoButton() const { return btnGoto_; }
    QLineEdit* FrameNumberField() const { return frameNumber_; }
    QSlider* SoundLevel() const { return soundLevel_; }
    QLabel* VolumeLabel() const { return volumeLabel_; }
    QLabel* FileNameLabel() const { return fileNameLabel_; }
    TSeekTrackBar* TrackBar() const { return trackBar_; }
    TVideoWindow* VideoWindow() const { return videoWindow_; }
    QMenu* PlaybackMenu() const { return playbackMenu_; }
    TVideoSource& Source() { return *source_; }

    // What the last successful open read.
    const QString& VideoFileName() const { return videoFileName_; }
    std::int64_t FrameCount() const { return frameCount_; }
    std::int64_t MediaDuration() const { return mediaDuration_; }
    int VideoWidth() const { return videoWidth_; }
    int VideoHeight() const { return videoHeight_; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void BuildControls();
    void OpenFile(const QString& path);
    void ApplyVolume();
    // Writes a status panel and sizes it to the text followed by "00".
    void WritePanel(int panel, const QString& text);

    AppContext& ctx_;
    std::unique_ptr<TVideoSource> source_;

    QPushButton* btOpen_ = nullptr;
    QPushButton* btCapture_ = nullptr;
    QToolButton *btnPlay_ = nullptr, *btnPause_ = nullptr, *btnStop_ = nullptr;
    QToolButton *btnStep_ = nullptr, *btnGoto_ = nullptr;
    QLineEdit* frameNumber_ = nullptr;
    QSlider* soundLevel_ = nullptr;
    QLabel* volumeLabel_ = nullptr;
    QLabel* fileNameLabel_ = nullptr;
    TSeekTrackBar* trackBar_ = nullptr;
    TVideoWindow* videoWindow_ = nullptr;
    QMenu* playbackMenu_ = nullptr;

    QString videoFileName_;
    std::int64_t frameCount_ = 0;
    std::int64_t mediaDuration_ = 0;
    int videoWidth_ = 0;
    int videoHeight_ = 0;
};

} // namespace kv
