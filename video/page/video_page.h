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
class QSpinBox;
class QToolButton;

namespace kv {

class VideoSource;
class VideoArea;
class SeekBar;

class VideoPage : public Page {
    Q_OBJECT
public:
    VideoPage(AppContext& context, QWidget* parent = nullptr);
    ~VideoPage() override;
    // Stops playback when another page becomes active.
    void pageDeactivated() override;
    // Closes the player before the workspace is removed.
    void windowClosing() override;

    // The open dialog's filter.
    static const QString& openFilter();

    // The page's commands (the controls' handlers).
    void open();
    // Open, with the file given (dropped on the window) instead of chosen in the dialog.
    void OpenDroppedFile(const QString& path);
    void playClicked();
    void pauseClicked();
    void stopClicked();
    void stepClicked();
    void stepBackClicked();
    void gotoClicked();
    // Keys: first and last frame (Home, End), play or pause (Space).
    void FirstFrame();
    void LastFrame();
    void PlayOrPause();
    void capture();
    // The in and out points of the range to capture: the frame shown now.
    void markIn();
    void markOut();
    // Captures every k-th frame from the in point (the first frame when none is marked) to
    // the out point (the last frame) as a job: one forward decode of the file, the frames
    // written beside the workspace's frames and put into the strip, as one undoable step,
    // when the job ends normally.
    void captureRange();
    void soundLevelChange();
    void trackBarTimer(std::int64_t current, std::int64_t duration);

    // The controls, for the window and for tests.
    QPushButton* openButton() const { return openButton_; }
    QPushButton* captureButton() const { return captureButton_; }
    QPushButton* markInButton() const { return markInButton_; }
    QPushButton* markOutButton() const { return markOutButton_; }
    QSpinBox* everyField() const { return every_; }
    QPushButton* captureRangeButton() const { return captureRangeButton_; }
    QToolButton* playButton() const { return btnPlay_; }
    QToolButton* pauseButton() const { return btnPause_; }
    QToolButton* stopButton() const { return btnStop_; }
    QToolButton* stepButton() const { return btnStep_; }
    QToolButton* StepBackButton() const { return btnStepBack_; }
    QToolButton* gotoButton() const { return btnGoto_; }
    QLineEdit* frameNumberField() const { return frameNumber_; }
    QSlider* soundLevel() const { return soundLevel_; }
    QLabel* volumeLabel() const { return volumeLabel_; }
    QLabel* fileNameLabel() const { return fileNameLabel_; }
    SeekBar* trackBar() const { return trackBar_; }
    VideoArea* videoWindow() const { return videoWindow_; }
    QMenu* playbackMenu() const { return playbackMenu_; }
    VideoSource& source() { return *source_; }

    // What the last successful open read.
    const QString& videoFileName() const { return videoFileName_; }
    std::int64_t frameCount() const { return frameCount_; }
    std::int64_t mediaDuration() const { return mediaDuration_; }
    int videoWidth() const { return videoWidth_; }
    int videoHeight() const { return videoHeight_; }

signals:
    // A video was opened and plays (`path` as given).
    void videoOpened(const QString& path);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void buildControls();
    void openFile(const QString& path);
    void applyVolume();
    // The seeking bar and panels 0 and 1 read the frame shown now (also while paused).
    void ShowPosition();
    void GotoIndex(std::int64_t index);
    // Writes a status panel and sizes it to the text followed by "00".
    void writePanel(int panel, const QString& text);

    AppContext& ctx_;
    std::unique_ptr<VideoSource> source_;

    QPushButton* openButton_ = nullptr;
    QPushButton* captureButton_ = nullptr;
    QPushButton *markInButton_ = nullptr, *markOutButton_ = nullptr, *captureRangeButton_ = nullptr;
    QSpinBox* every_ = nullptr;
    QString videoPath_; // the file the last successful open played
    QToolButton *btnPlay_ = nullptr, *btnPause_ = nullptr, *btnStop_ = nullptr;
    QToolButton *btnStep_ = nullptr, *btnStepBack_ = nullptr, *btnGoto_ = nullptr;
    QLineEdit* frameNumber_ = nullptr;
    QSlider* soundLevel_ = nullptr;
    QLabel* volumeLabel_ = nullptr;
    QLabel* fileNameLabel_ = nullptr;
    SeekBar* trackBar_ = nullptr;
    VideoArea* videoWindow_ = nullptr;
    QMenu* playbackMenu_ = nullptr;

    QString videoFileName_;
    std::int64_t frameCount_ = 0;
    std::int64_t mediaDuration_ = 0;
    int videoWidth_ = 0;
    int videoHeight_ = 0;
};

} // namespace kv
