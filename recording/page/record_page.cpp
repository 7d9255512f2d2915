// The "Record" page: its controls, and the recording command that runs a
// RecordingSession while the window stays responsive.
#include "recording/page/record_page.h"

#include "recording/page/animation_adapter.h"
#include "recording/page/region_overlay.h"
#include "recording/screen_geometry.h"

#include "composer/page/gif_manager_page.h"
#include "shell/captured_strip.h"
#include "shell/command_guard.h"
#include "shell/session_state.h"
#include "shell/user_prompts.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QEventLoop>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

#include <thread>

namespace kv {

namespace {

// Opens the settings store on each call. buildControls reads the destination through it and the
// toggle handler writes it back, so both use the same organisation and application names.
QSettings Settings() { return QSettings(QStringLiteral("Kelvora"), QStringLiteral("Kelvora")); }

// Gives size first, then the top-left corner: a 640 by 480 region at 10, 20 reads "640 x 480 at
// 10, 20". The rectangle label, the screen list and the window list all use this form.
QString RegionText(const ScreenRegion& r) {
    return RecordPage::tr("%1 x %2 at %3, %4").arg(r.width).arg(r.height).arg(r.x).arg(r.y);
}

// Sets the object name used to find the widget and the name a screen reader announces. It returns
// the same pointer, so a widget can be created, named and stored in one expression.
template <class W>
W* Named(W* widget, const QString& objectName, const QString& accessibleName) {
    widget->setObjectName(objectName);
    widget->setAccessibleName(accessibleName);
    return widget;
}

} // namespace

// Builds the widgets before anything that fills or reads them: fillScreens needs screenList_, and
// refreshWindows needs windowList_. Windows are listed only on the X11 backend. syncControls runs
// last so the enabled states and the key hint match the backend from the start.
RecordPage::RecordPage(AppContext& context, GifManagerPage* animation, QWidget* parent)
    : Page(parent), ctx_(context), animation_(animation), backend_(SessionScreenBackend()) {
    setObjectName(QStringLiteral("recordPage"));
    buildControls();
    picker_ = new RegionPicker(this);
    connect(picker_, &RegionPicker::chosen, this, &RecordPage::setRectangle);
    recordAction_ = new QAction(tr("Record"), this);
    recordAction_->setObjectName(QStringLiteral("recordAction"));
    recordAction_->setToolTip(tr("Record the screen into frames"));
    fillScreens();
    if (backend_ == ScreenBackend::X11) {
        try {
            refreshWindows();
        } catch (const RecordingError&) {
            // No X display yet: the list stays empty until Refresh.
        }
    }
    syncControls();
}

// Setting pickCancel_ makes a running click-pick thread return. Stopping the session lets
// record()'s nested loop end before the page goes away.
RecordPage::~RecordPage() {
    pickCancel_ = true;
    if (session_) session_->stop();
}

// Lays out three group boxes (what, how, where), then the buttons, the status line and the key
// hint. The signal connections come last, once every widget they touch exists.
void RecordPage::buildControls() {
    auto* v = new QVBoxLayout(this);

    auto* what = new QGroupBox(tr("What to record"), this);
    auto* whatGrid = new QFormLayout(what);
    targets_ = new QButtonGroup(this);
    rectangleChoice_ = Named(new QRadioButton(tr("A rectangle"), what), QStringLiteral("recordRectangle"),
                             tr("Record a rectangle"));
    windowChoice_ = Named(new QRadioButton(tr("A window"), what), QStringLiteral("recordWindow"), tr("Record a window"));
    screenChoice_ =
        Named(new QRadioButton(tr("A whole screen"), what), QStringLiteral("recordScreen"), tr("Record a whole screen"));
    // The button ids are the Target values, so target() can turn checkedId() straight back into a
    // Target.
    targets_->addButton(rectangleChoice_, int(Target::Rectangle));
    targets_->addButton(windowChoice_, int(Target::Window));
    targets_->addButton(screenChoice_, int(Target::Screen));
    rectangleChoice_->setChecked(true);

    auto* rectangleRow = new QHBoxLayout;
    drawButton_ = Named(new QPushButton(tr("Draw the rectangle..."), what), QStringLiteral("drawRectangle"),
                        tr("Draw the rectangle"));
    drawButton_->setToolTip(tr("Drag a rectangle over a dimmed copy of the screen; Esc cancels"));
    rectangleLabel_ = Named(new QLabel(tr("No rectangle drawn yet"), what), QStringLiteral("rectangleSize"),
                            tr("Rectangle to record"));
    rectangleRow->addWidget(drawButton_);
    rectangleRow->addWidget(rectangleLabel_, 1);
    whatGrid->addRow(rectangleChoice_, rectangleRow);

    auto* windowRow = new QHBoxLayout;
    windowList_ = Named(new QComboBox(what), QStringLiteral("windowList"), tr("Window to record"));
    windowList_->setMinimumContentsLength(24);
    windowList_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    refreshButton_ = Named(new QPushButton(tr("Refresh"), what), QStringLiteral("refreshWindows"),
                           tr("Refresh the list of windows"));
    pickButton_ = Named(new QPushButton(tr("Pick by clicking"), what), QStringLiteral("pickWindow"),
                        tr("Pick the window by clicking on it"));
    // On Linux a screen reader reads a combo box's name from the label it is the buddy of.
    auto* windowLabel = new QLabel(tr("Window:"), what);
    windowLabel->setBuddy(windowList_);
    windowRow->addWidget(windowLabel);
    windowRow->addWidget(windowList_, 1);
    windowRow->addWidget(refreshButton_);
    windowRow->addWidget(pickButton_);
    whatGrid->addRow(windowChoice_, windowRow);

    screenList_ = Named(new QComboBox(what), QStringLiteral("screenList"), tr("Screen to record"));
    auto* screenRow = new QHBoxLayout;
    auto* screenLabel = new QLabel(tr("Screen:"), what);
    screenLabel->setBuddy(screenList_);
    screenRow->addWidget(screenLabel);
    screenRow->addWidget(screenList_, 1);
    whatGrid->addRow(screenChoice_, screenRow);
    v->addWidget(what);

    auto* how = new QGroupBox(tr("How"), this);
    auto* howForm = new QFormLayout(how);
    fps_ = Named(new QSpinBox(how), QStringLiteral("recordFps"), tr("Frames per second"));
    fps_->setRange(kMinRecordingFps, kMaxRecordingFps);
    fps_->setValue(kDefaultRecordingFps);
    howForm->addRow(tr("Frames per second:"), fps_);
    pointer_ = Named(new QCheckBox(tr("Show the mouse pointer"), how), QStringLiteral("recordPointer"),
                     tr("Show the mouse pointer"));
    howForm->addRow(pointer_);
    countdown_ = Named(new QSpinBox(how), QStringLiteral("recordCountdown"), tr("Countdown in seconds"));
    countdown_->setRange(0, kMaxCountdownSeconds);
    // The constant is in milliseconds and the spin box counts whole seconds; record() multiplies
    // the value by 1000 again.
    countdown_->setValue(kDefaultCountdownMs / 1000);
    countdown_->setSuffix(tr(" s"));
    countdown_->setSpecialValueText(tr("none"));
    howForm->addRow(tr("Countdown:"), countdown_);
    stopAfter_ = Named(new QSpinBox(how), QStringLiteral("recordStopAfter"), tr("Stop after seconds"));
    stopAfter_->setRange(0, kMaxStopAfterSeconds);
    stopAfter_->setValue(0);
    stopAfter_->setSuffix(tr(" s"));
    stopAfter_->setSpecialValueText(tr("only when stopped"));
    howForm->addRow(tr("Stop after:"), stopAfter_);
    v->addWidget(how);

    auto* where = new QGroupBox(tr("Where the frames go"), this);
    auto* whereBox = new QVBoxLayout(where);
    toStrip_ = Named(new QRadioButton(tr("Into the captured frames strip"), where), QStringLiteral("recordToStrip"),
                     tr("Record into the captured frames strip"));
    toAnimation_ = Named(new QRadioButton(tr("Into the animation list"), where), QStringLiteral("recordToAnimation"),
                         tr("Record into the animation list"));
    whereBox->addWidget(toStrip_);
    whereBox->addWidget(toAnimation_);
    // Only the stored text "animation" selects the animation list. Any other value, or no value at
    // all, selects the strip.
    const bool animation = Settings().value(QLatin1String(kDestinationKey)).toString() == QLatin1String("animation");
    (animation ? toAnimation_ : toStrip_)->setChecked(true);
    // The two radio buttons share a parent, so they are exclusive and toggling one toggles the
    // other. One handler on toAnimation_ therefore saves both choices.
    connect(toAnimation_, &QRadioButton::toggled, this, [](bool on) {
        Settings().setValue(QLatin1String(kDestinationKey), on ? QStringLiteral("animation") : QStringLiteral("strip"));
    });
    v->addWidget(where);

    auto* buttons = new QHBoxLayout;
    recordButton_ = Named(new QPushButton(tr("Record"), this), QStringLiteral("recordButton"), tr("Start recording"));
    stopButton_ = Named(new QPushButton(tr("Stop"), this), QStringLiteral("stopButton"), tr("Stop recording"));
    buttons->addWidget(recordButton_);
    buttons->addWidget(stopButton_);
    buttons->addStretch(1);
    v->addLayout(buttons);
    status_ = Named(new QLabel(this), QStringLiteral("recordStatus"), tr("Recording status"));
    // The status line is drawn at twice the normal point size and bold, so the countdown and
    // progress are easy to read.
    QFont big = status_->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    status_->setFont(big);
    v->addWidget(status_);
    keyHint_ = Named(new QLabel(this), QStringLiteral("recordKeyHint"), tr("How to stop"));
    keyHint_->setWordWrap(true);
    v->addWidget(keyHint_);
    v->addStretch(1);

    connect(targets_, &QButtonGroup::idToggled, this, [this] { syncControls(); });
    connect(drawButton_, &QPushButton::clicked, this, &RecordPage::drawRectangle);
    // The constructor and pageActivated catch RecordingError themselves. Here the refresh goes
    // through the command runner instead, with no busy cursor.
    connect(refreshButton_, &QPushButton::clicked, this, [this] {
        ctx_.commands.run(BusyCursor::None, [this](CommandScope&) { refreshWindows(); });
    });
    connect(pickButton_, &QPushButton::clicked, this, &RecordPage::pickWindow);
    connect(recordButton_, &QPushButton::clicked, this, &RecordPage::record);
    connect(stopButton_, &QPushButton::clicked, this, &RecordPage::stop);
}

// Rebuilds the list and stores each screen's device region as x, y, width, height in the item
// data; sourceOptions reads those four values back. An earlier index of -1 becomes 0. An index
// past the new count is left wherever adding the items put it.
void RecordPage::fillScreens() {
    const int chosen = screenList_->currentIndex();
    screenList_->clear();
    const std::vector<MonitorGeometry> monitors = MonitorsOfScreens();
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const ScreenRegion r = DeviceRegionOfMonitor(monitors, i);
        screenList_->addItem(tr("Screen %1 (%2): %3").arg(i + 1).arg(screens[qsizetype(i)]->name(), RegionText(r)),
                             QList<QVariant>{r.x, r.y, r.width, r.height});
    }
    if (chosen < screenList_->count()) screenList_->setCurrentIndex(std::max(chosen, 0));
}

// Each item carries the window id as a quint32. pickWindow and pageActivated find a row with
// findData on that id, and sourceOptions reads it back. An empty title is shown as "(no title)".
void RecordPage::refreshWindows() {
    windowList_->clear();
    for (const X11WindowInfo& w : ListX11Windows()) {
        const QString title = w.title.empty() ? tr("(no title)") : QString::fromStdString(w.title);
        windowList_->addItem(tr("%1 (%2)").arg(title, RegionText(w.rect)), QVariant::fromValue(quint32(w.id)));
    }
}

// The blocking click-pick runs on its own thread while a nested event loop keeps the window
// responsive. pickCancel_ is cleared first so that the destructor or windowClosing can cancel the
// pick. A picked id of 0 means nothing was picked.
void RecordPage::pickWindow() {
    ctx_.commands.run(BusyCursor::None, [this](CommandScope&) {
        std::uint32_t picked = 0;
        std::exception_ptr failure;
        QEventLoop loop;
        pickCancel_ = false;
        status_->setText(tr("Click on the window to record (any key cancels)"));
        std::thread picker([&] {
            try {
                picked = PickX11WindowByClick(pickCancel_);
            } catch (...) {
                failure = std::current_exception();
            }
            // The quit is queued, so it still takes effect if the thread finishes before
            // loop.exec() starts: the posted event waits until the loop runs.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        picker.join();
        status_->clear();
        // The thread's exception was stored rather than thrown on that thread; it is raised here
        // on the GUI thread, after the join.
        if (failure) std::rethrow_exception(failure);
        if (!picked) return;
        refreshWindows();
        int row = windowList_->findData(QVariant::fromValue(quint32(picked)));
        // The picked window may be missing from the fresh list, so it gets its own entry named by
        // its hex id: an id of 255 reads "Window 0xff".
        if (row < 0) {
            windowList_->addItem(tr("Window 0x%1").arg(picked, 0, 16), QVariant::fromValue(quint32(picked)));
            row = windowList_->count() - 1;
        }
        windowList_->setCurrentIndex(row);
        windowChoice_->setChecked(true);
    });
}

// Ignored while a command is running or a recording is active, so the overlay cannot open in the
// middle of either.
void RecordPage::drawRectangle() {
    if (ctx_.commands.busy() || recording()) return;
    picker_->start();
}

// This is also the picker's chosen slot. A drawn rectangle selects the rectangle target at once,
// and syncControls refreshes the controls.
void RecordPage::setRectangle(const ScreenRegion& region) {
    rectangle_ = region;
    rectangleLabel_->setText(RegionText(region));
    rectangleChoice_->setChecked(true);
    syncControls();
}

RecordPage::Target RecordPage::target() const { return Target(targets_->checkedId()); }

RecordPage::Destination RecordPage::destination() const {
    return toAnimation_->isChecked() ? Destination::Animation : Destination::Strip;
}

// Collects the pointer, fps and target into source options. It returns nullopt, after a warning,
// when no rectangle has been drawn or, on X11, no window has been chosen. For a screen through the
// portal, or with an empty screen list, no region is set.
std::optional<ScreenSourceOptions> RecordPage::sourceOptions() {
    ScreenSourceOptions o;
    o.pointer = pointer_->isChecked();
    o.fps = fps_->value();
    switch (target()) {
    case Target::Rectangle:
        if (!rectangle_) {
            ctx_.prompts.warn(tr("Draw the rectangle to record first."));
            return std::nullopt;
        }
        o.region = *rectangle_;
        break;
    case Target::Window:
        if (backend_ == ScreenBackend::Portal) {
            o.window = 1; // the portal's own dialog picks it
            break;
        }
        if (windowList_->currentIndex() < 0) {
            ctx_.prompts.warn(tr("Choose the window to record first."));
            return std::nullopt;
        }
        o.window = windowList_->currentData().value<quint32>();
        break;
    case Target::Screen:
        // Through the portal the user picks the screen in the portal's dialog.
        if (backend_ != ScreenBackend::Portal && screenList_->currentIndex() >= 0) {
            const QList<QVariant> r = screenList_->currentData().toList();
            // Reads the four ints in the order fillScreens stored them: x, y, width, height.
            o.region = ScreenRegion{r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt()};
        }
        break;
    }
    return o;
}

// The whole recording runs as one command. The session lives on this lambda's stack, and a nested
// event loop runs until the session emits ended. The signal connections, the numbers_ reset and
// firstStripPosition_ are all set before start(), so the first frame already finds them in place.
void RecordPage::record() {
    if (recording()) return;
    ctx_.commands.run(BusyCursor::None, [this](CommandScope&) {
        const std::optional<ScreenSourceOptions> source = sourceOptions();
        if (!source) return;
        const bool toAnimation = destination() == Destination::Animation;
        RecordingRequest request;
        request.source = *source;
        request.recorder.fps = fps_->value();
        request.recorder.countdownMs = countdown_->value() * 1000;
        request.recorder.maxDurationMs = std::int64_t(stopAfter_->value()) * 1000;
        request.kind = toAnimation ? FrameKind::Animation : FrameKind::Captured;
        // An animation recording numbers its frames from the animation model's next number, or
        // from 0 if that page no longer exists. A strip recording continues the captured
        // numbering.
        request.firstNumber =
            toAnimation ? (animation_ ? animation_->model().nextNumber() : 0) : ctx_.state.nextCapturedNumber;
        RecordingSession session(ctx_.workspace, request,
                                 sourceFactory_ ? sourceFactory_() : MakeScreenSource(backend_));
        connect(&session, &RecordingSession::countdown, this, [this](int left) {
            status_->setText(tr("Recording starts in %1 s").arg(left));
        });
        connect(&session, &RecordingSession::progress, this, [this](int frames, qint64 ms) {
            status_->setText(tr("Recording: %1 frames, %2 s").arg(frames).arg(double(ms) / 1000.0, 0, 'f', 1));
        });
        connect(&session, &RecordingSession::frameRecorded, this, &RecordPage::onFrame);
        connect(&session, &RecordingSession::delayMeasured, this, &RecordPage::onDelay);
        numbers_.clear();
        recordingToAnimation_ = toAnimation;
        // The filter watches the top-level window so that a Close event stops the recording (see
        // eventFilter).
        window()->installEventFilter(this);
        firstStripPosition_ = ctx_.strip.count();
        status_->setText(tr("Starting..."));
        try {
            session.start(); // raises what the source raised: nothing to undo yet
        } catch (...) {
            status_->clear();
            throw;
        }
        // session_ is set only once start() has succeeded, so recording() stays false through a
        // failed start.
        session_ = &session;
        // The destructor runs on every way out of the lambda, including a rethrow. It releases the
        // global key, clears session_ and re-enables the controls. It is declared after session,
        // so it runs before session is destroyed and session_ never points at a dead object.
        struct Finally {
            RecordPage* page;
            ~Finally() {
                page->globalKey_.stop();
                page->session_ = nullptr;
                page->syncControls();
            }
        } finally{this};
        // The desktop-wide stop key exists only on X11; its callback stops this session.
        if (backend_ == ScreenBackend::X11)
            globalKey_.start([s = &session] { s->stop(); });
        syncControls();
        QEventLoop loop;
        connect(&session, &RecordingSession::ended, &loop, &QEventLoop::quit);
        loop.exec();
        std::exception_ptr failure;
        RecordingStats stats;
        try {
            // An error from finish() is held back so that the frames already recorded still reach
            // the animation list and the status line before it is rethrown.
            stats = session.finish();
        } catch (...) {
            failure = std::current_exception();
        }
        // What was recorded stays, also when an error ended the recording.
        if (toAnimation && animation_ && !numbers_.empty()) {
            const ScreenRegion r = session.region();
            AppendRecordingToAnimation(*animation_, numbers_, session.delaysMs(), r.width, r.height);
        }
        // The duration comes in microseconds: 2500000 shows as "2.5 s". The status line is cleared
        // when no frame was recorded.
        status_->setText(numbers_.empty() ? QString()
                                          : tr("Recorded %1 frames in %2 s")
                                                .arg(numbers_.size())
                                                .arg(double(stats.durationUs) / 1e6, 0, 'f', 1));
        // This is rethrown only after the frames are appended and the status is set, so an error
        // never discards a partial recording.
        if (failure) std::rethrow_exception(failure);
        // Stopped during the countdown: nothing was asked for, nothing to say.
        if (numbers_.empty() && stats.ticks > 0) throw RecordingError(tr("No frame was recorded").toStdString());
    });
    // This is emitted once the command run returns, also when sourceOptions stopped the recording
    // before it began.
    emit recordingFinished();
}

// For the animation list, the numbers are only kept here and the store is told to skip past them,
// so nothing else is given them before AppendRecordingToAnimation adopts the files. For the strip,
// the next captured number moves past this one (frame 41 makes it at least 42). The frame is added
// with delay 0, which onDelay fills in later.
void RecordPage::onFrame(int, int number, const QImage& thumbnail) {
    numbers_.push_back(number);
    if (recordingToAnimation_) {
        // The numbers stay the recording's until its frames join the list.
        if (animation_) animation_->model().store().skipTo(number + 1);
        return;
    }
    ctx_.state.nextCapturedNumber = std::max(ctx_.state.nextCapturedNumber, number + 1);
    ctx_.strip.appendRecordedFrame(number, thumbnail, 0);
}

// The index counts from the start of this recording, so a strip that held 5 frames puts recorded
// frame 2 at position 7. Animation delays are ignored here because they are taken from
// session.delaysMs() at the end.
void RecordPage::onDelay(int index, int delayMs) {
    if (!recordingToAnimation_) ctx_.strip.setDelayMs(firstStripPosition_ + index, delayMs);
}

// Does nothing when no recording is running.
void RecordPage::stop() {
    if (session_) session_->stop();
}

// Every input is enabled only while idle. The window list, Refresh, Pick and the screen list also
// need X11, because through the portal its dialog makes that choice. The key hint has four texts:
// recording with or without the global key, and idle on X11 or through the portal.
void RecordPage::syncControls() {
    const bool idle = !recording();
    const bool x11 = backend_ == ScreenBackend::X11;
    for (QWidget* w : std::initializer_list<QWidget*>{rectangleChoice_, windowChoice_, screenChoice_, fps_, pointer_,
                                                      countdown_, stopAfter_, toStrip_, toAnimation_})
        w->setEnabled(idle);
    drawButton_->setEnabled(idle);
    windowList_->setEnabled(idle && x11);
    refreshButton_->setEnabled(idle && x11);
    pickButton_->setEnabled(idle && x11);
    screenList_->setEnabled(idle && x11);
    recordButton_->setEnabled(idle);
    stopButton_->setEnabled(!idle);
    if (!idle && globalKey_.active())
        keyHint_->setText(tr("Stop with the Stop button or %1 (anywhere on the desktop).").arg(keyName()));
    else if (!idle)
        keyHint_->setText(tr("Stop with the Stop button."));
    else if (x11)
        keyHint_->setText(tr("While recording, %1 stops the recording from anywhere on the desktop.").arg(keyName()));
    else
        keyHint_->setText(tr("Through the desktop portal the screen or window is chosen in the portal's dialog."));
}

// Left alone during a recording. On X11 the window selection is kept by id across the re-listing
// and falls back to the first row if that window is gone. If listing fails, the list stays empty,
// because refreshWindows clears it before listing.
void RecordPage::pageActivated() {
    if (recording()) return;
    fillScreens();
    if (backend_ == ScreenBackend::X11) {
        const quint32 chosen = windowList_->currentData().value<quint32>();
        try {
            refreshWindows();
        } catch (const RecordingError&) {
            return;
        }
        windowList_->setCurrentIndex(std::max(0, windowList_->findData(QVariant::fromValue(chosen))));
    }
}

// Only while idle does the Record button follow the command runner's busy state; during a
// recording syncControls keeps it disabled.
void RecordPage::enablingTick() {
    if (!recording()) recordButton_->setEnabled(!ctx_.commands.busy());
}

// Cancels a running click-pick and ends any recording, so neither outlives the window.
void RecordPage::windowClosing() {
    pickCancel_ = true;
    stop();
}

// Only the top-level window's Close event is acted on. The event still goes on to the base class,
// so the close itself is not blocked here.
bool RecordPage::eventFilter(QObject* watched, QEvent* event) {
    // Closing the window ends a recording first (the window closes when it has ended).
    if (event->type() == QEvent::Close && watched == window()) stop();
    return Page::eventFilter(watched, event);
}

} // namespace kv
