// TransitionSampleDialog: the sample dialog's controls, its Start command and the looping playback.
#include "transitions/page/transition_sample_dialog.h"

#include "shell/command_guard.h"
#include "shell/session_state.h"
#include "transitions/effect_list.h"
#include "transitions/page/picture_box.h"
#include "transitions/page/sample_pictures.h"
#include "transitions/page/effect_combo.h"
#include "transitions/page/scratch_lease.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace kv {

// Builds a fixed layout: two sample pictures on the top row, the effect list and the Result pane
// on the lower row, and the Start and Cancel buttons under the list. Playback stays stopped until
// Start is pressed.
TransitionSampleDialog::TransitionSampleDialog(SessionState& state, CommandGuard& commands, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      state_(state), commands_(commands) {
    setObjectName(QStringLiteral("transitionSampleDialog"));
    setWindowTitle(tr("Transition effect (sample)"));
    setModal(true);
    // The fixed size is 352 x 326 pixels, so the absolute positions below cannot shift.
    setFixedSize(kClientWidth, kClientHeight);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(pal);
    setAutoFillBackground(true);

    // The left column starts at x 8 and the right column at x 194. The picture row starts at y 24
    // and the lower row at y 164. Each caption sits 18 pixels above its control.
    constexpr int kLeft = 8, kRight = 194, kPictureTop = 24, kLowerTop = 164;
    // Each caption label is parented to the dialog and no pointer to it is kept, so Qt deletes it
    // along with the dialog.
    auto label = [this](const char* text, int x, int y) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        l->move(x, y);
    };
    label("first image", kLeft, 6);
    first_ = new PictureBox(kSamplePictureWidth, kSamplePictureHeight, this);
    first_->move(kLeft, kPictureTop);
    first_->setPicture(FirstSamplePicture());
    label("second image", kRight, 6);
    second_ = new PictureBox(kSamplePictureWidth, kSamplePictureHeight, this);
    second_->move(kRight, kPictureTop);
    second_->setPicture(SecondSamplePicture());

    label("Effect", kLeft, kLowerTop - 18);
    effectCombo_ = NewEffectCombo(this);
    effectCombo_->setGeometry(kLeft, kLowerTop, kSamplePictureWidth, 22);

    label("Result", kRight, kLowerTop - 18);
    result_ = new PictureBox(kSamplePictureWidth, kSamplePictureHeight, this);
    result_->move(kRight, kLowerTop);

    start_ = new QPushButton(tr("Start"), this);
    start_->setGeometry(kLeft, kLowerTop + 40, 75, 25);
    cancel_ = new QPushButton(tr("Cancel"), this);
    cancel_->setGeometry(kLeft, kLowerTop + 72, 75, 25);
    // Cancel goes through reject, which ends in the done override below, so it stops playback and
    // empties the frames just as the close box does.
    connect(start_, &QPushButton::clicked, this, &TransitionSampleDialog::startSample);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    // The timer is started only by startSample and stopped only by done.
    timer_.setInterval(kPlaybackInterval);
    connect(&timer_, &QTimer::timeout, this, &TransitionSampleDialog::timerTick);
}

void TransitionSampleDialog::startSample() {
    // pumpMessages lets Cancel or the close box run done while the steps are still rendering. The
    // closings_ snapshot detects that case afterwards.
    commands_.run(BusyCursor::None, [&](CommandScope& s) {
        const int closings = closings_;
        {
            ScratchLease lease(state_);
            RenderTransitionSample(lease.scratch(), first_->picture(), second_->picture(), effectCombo_->currentIndex(),
                                   [&](int k, const Raster& step) {
                                       s.pumpMessages();
                                       // Once a close has happened, rendered steps are dropped, so
                                       // the frames that done emptied stay empty. k indexes
                                       // frames_ directly, so it must stay within
                                       // 0..kFrameCount-1.
                                       if (closings == closings_) frames_[std::size_t(k)] = step;
                                   });
        }
        // Closed while the steps let messages run: stay idle, as closing promised.
        if (closings != closings_) return;
        // Every Start replays from the first frame. Calling start on a running timer restarts its
        // interval.
        index_ = 0;
        timer_.start();
    });
}

void TransitionSampleDialog::timerTick() {
    result_->setPicture(frames_[std::size_t(index_)]);
    // The index wraps after the last frame: with eleven frames, index 10 goes back to 0, so the
    // loop is 0..10, 0..10, and so on.
    index_ = index_ >= kFrameCount - 1 ? 0 : index_ + 1;
}

void TransitionSampleDialog::done(int result) {
    timer_.stop();
    // A startSample still rendering inside its command sees the changed count and neither stores
    // frames nor starts the timer.
    ++closings_;
    // Every frame is shrunk to 1 x 1, so the rendered pictures are not kept while the dialog is
    // closed.
    for (Raster& f : frames_) f.setSize(1, 1);
    QDialog::done(result);
}

void TransitionSampleDialog::showEvent(QShowEvent* e) {
    // Centred on the desktop rather than on the main window.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // frameGeometry includes the window frame, so the whole window is centred, not just its
        // client area. With no primary screen the dialog stays where Qt placed it.
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    QDialog::showEvent(e);
}

} // namespace kv
