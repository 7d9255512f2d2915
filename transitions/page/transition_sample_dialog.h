// TTransitForm, "Transition effect (sample)": renders eleven steps of the chosen effect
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
class TPictureBox;

class TTransitForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 352;
    static constexpr int kClientHeight = 326;
    static constexpr int kFrameCount = kTransitionStepCount + 1;
    static constexpr int kPlaybackInterval = 200; // ms

    // Renders into the main window's scratch bitmaps in `state`; Start runs as a command of
    // `commands` (so it never overlaps a transition run and its errors are shown).
    TTransitForm(SessionState& state, CommandGuard& commands, QWidget* parent = nullptr);

    // Start: fills the eleven frames with the selected effect and starts the playback.
    void StartClick();
    // One tick of the playback timer: shows the next frame.
    void TimerTick();

    QComboBox* ComboBox8() const { return comboBox8_; }
    QPushButton* StartButton() const { return start_; }
    QPushButton* CancelButton() const { return cancel_; }
    QTimer& PlaybackTimer() { return timer_; }
    const TBitmap& Frame(int k) const { return frames_[std::size_t(k)]; }
    int PlaybackIndex() const { return index_; }
    TPictureBox* FirstImage() const { return first_; }
    TPictureBox* SecondImage() const { return second_; }
    TPictureBox* Result() const { return result_; }

    // Closing (Cancel or the close box) stops the playback and empties the frames.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    SessionState& state_;
    CommandGuard& commands_;
    QComboBox* comboBox8_ = nullptr;
    QPushButton *start_ = nullptr, *cancel_ = nullptr;
    TPictureBox *first_ = nullptr, *second_ = nullptr, *result_ = nullptr;
    QTimer timer_;
    std::array<TBitmap, kFrameCount> frames_;
    int index_ = 0;
    int closings_ = 0; // counts closings, so a Start interrupted by one does not resume play
};

} // namespace kv
