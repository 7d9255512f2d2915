// TransitionSampleDialog, "Transition effect (sample)": renders eleven steps of the chosen effect
// on two fixed pictures and plays them in a loop, every 200 ms, in its result pane.
#pragma once
#include "core/raster.h"
#include "transitions/generator.h"

#include <QDialog>
#include <QTimer>
#include <array>

class QComboBox;
class QLabel;
class QPushButton;

namespace kv {

class CommandGuard;
struct SessionState;
class PictureBox;

class TransitionSampleDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 352;
    static constexpr int kClientHeight = 326;
    static constexpr int kFrameCount = kTransitionStepCount + 1;
    static constexpr int kPlaybackInterval = 200; // ms

    // Renders into the main window's scratch bitmaps in `state`; Start runs as a command of
    // `commands` (so it never overlaps a transition run and its errors are shown).
    TransitionSampleDialog(SessionState& state, CommandGuard& commands, QWidget* parent = nullptr);

    // Start: fills the eleven frames with the selected effect and starts the playback.
    void startSample();
    // One tick of the playback timer: shows the next frame.
    void timerTick();

    QComboBox* effectCombo() const { return effectCombo_; }
    QPushButton* startButton() const { return start_; }
    QPushButton* cancelButton() const { return cancel_; }
    QTimer& playbackTimer() { return timer_; }
    const Raster& frame(int k) const { return frames_[std::size_t(k)]; }
    int playbackIndex() const { return index_; }
    PictureBox* firstImage() const { return first_; }
    PictureBox* secondImage() const { return second_; }
    PictureBox* resultPicture() const { return result_; }

    // Closing (Cancel or the close box) stops the playback and empties the frames.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    SessionState& state_;
    CommandGuard& commands_;
    QComboBox* effectCombo_ = nullptr;
    QPushButton *start_ = nullptr, *cancel_ = nullptr;
    PictureBox *first_ = nullptr, *second_ = nullptr, *result_ = nullptr;
    QTimer timer_;
    std::array<Raster, kFrameCount> frames_;
    int index_ = 0;
    int closings_ = 0; // counts closings, so a Start interrupted by one does not resume play
};

} // namespace kv
