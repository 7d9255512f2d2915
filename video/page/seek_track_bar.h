// SeekBar: the seeking bar of the "Video" page, a track bar bound to the playback
// player. It follows the position every 25 ms while the player runs and seeks when the user
// releases it with the left button; moving it by code never seeks.
#pragma once
#include "video/video_source.h"

#include <QSlider>
#include <QTimer>

#include <cstdint>

namespace kv {

class SeekBar : public QSlider {
    Q_OBJECT
public:
    static constexpr int kTimerInterval = 25; // ms
    static constexpr int kThumbLength = 16;   // pixels

    // `model` holds range, position and the dragging flag; the player's run, pause and
    // stop start and stop the timer.
    SeekBar(SeekBarModel& model, Playback& player, QWidget* parent = nullptr);

    void setBarRange(int minimum, int maximum);
    // Clamped into the range; never seeks.
    void setPosition(int v);
    int position() const { return model_.position(); }
    // Seeks the player to bar value `v` (clamped) and moves the thumb there.
    void seekTo(int v);

    bool timerRunning() const { return timer_.isActive(); }
    // The in and out points of a range to capture, drawn on the bar; -1: not marked.
    void setMarks(int in, int out);
    int markIn() const { return markIn_; }
    int markOut() const { return markOut_; }
    // One tick of the timer: moves the thumb to the playback position and reports it.
    void tick();

signals:
    // The thumb was released with the left button and the player sought its frame.
    void Sought();
    // After each tick that read the player: position and duration in milliseconds (frames
    // when the player is not in media time).
    void trackBarTimer(std::int64_t current, std::int64_t duration);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void showModel();

    SeekBarModel& model_;
    QTimer timer_;
    int markIn_ = -1, markOut_ = -1;
};

} // namespace kv
