// The "Video" page: the controls of the playback player, the seeking bar, the video area
// and Capture, which turns the frame on screen into a captured frame of the strip.
#include "video/page/video_page.h"

#include "video/page/seek_track_bar.h"
#include "video/page/video_window.h"

#include "shell/captured_strip.h"
#include "shell/command_guard.h"
#include "shell/job_runner.h"
#include "shell/thumbnail_view.h"
#include "core/workspace.h"
#include "formats/picture_loader.h"
#include "video/frame_range_reader.h"
#include "shell/session_state.h"
#include "shell/user_prompts.h"
#include "video/seek_math.h"
#include "video/video_source.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace kv {

namespace {

// Geometry of the page: the button panel on top, the video area below it.
constexpr int kRowTop = 4;
constexpr int kButtonHeight = 25;
constexpr int kFileNameTop = 32;
constexpr int kTrackBarTop = 52;
constexpr int kTrackBarHeight = 24;
constexpr QRect kVideoArea(3, 80, 550, 340);

// What the window holds besides the video area (LayoutForVideo's margins).
constexpr int kWindowExtraWidth = 250;
constexpr int kWindowExtraHeight = 160;

// The volume the slider is set to by every open.
constexpr int kOpenVolume = 2000;

// The frame-number field's colours: Rgb 0x00A6CAF0 on black.
const QColor kFieldText(0xF0, 0xCA, 0xA6);

// What a failed open says, in words; the decoder's own reason goes to the details.
constexpr const char* kUnreadableVideo = "Kelvora cannot read this file: it is not a video or it is damaged.";
constexpr const char* kUnopenableFile = "Kelvora cannot open this file: it does not exist or may not be read.";

QString Q(const std::string& s) { return QString::fromStdString(s); }

} // namespace

const QString& VideoPage::openFilter() {
    static const QString filter = QStringLiteral(
        "All videos (*.avi *.mpg *.mpe *.mpeg *.mp4 *.m4v *.mov *.mkv *.webm *.ogv *.wmv *.flv *.ts *.mts *.m2ts "
        "*.3gp);;Video files (*.avi *.mpg *.mpe *.mpeg);;AVI files (*.avi);;MPEG files (*.mpg *.mpe *.mpeg);;"
        "All files (*)");
    return filter;
}

VideoPage::VideoPage(AppContext& context, QWidget* parent)
    : Page(parent), ctx_(context), source_(std::make_unique<VideoSource>()) {
    buildControls();
    // Runs on the streaming thread under the grab bitmap's lock: only posts a repaint.
    source_->setRepaint([w = videoWindow_] { w->frameArrived(); });
}

VideoPage::~VideoPage() {
    // The streaming thread ends first; then the widgets that read the grab bitmap and the
    // seeking bar's state go, before the source that owns both.
    source_->player().close();
    delete trackBar_;
    delete videoWindow_;
}

void VideoPage::buildControls() {
    using Command = void (VideoPage::*)();
    auto toolButton = [this](const char* name, QStyle::StandardPixmap icon, const char* hint, Command command) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(QLatin1String(hint));
        connect(b, &QToolButton::clicked, this, command);
        return b;
    };
    // `accessible`: the name a screen reader says where the text alone is too short.
    auto pushButton = [this](const char* name, const QString& text, const QString& hint, Command command,
                             const QString& accessible = {}) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        if (!accessible.isEmpty()) b->setAccessibleName(accessible);
        connect(b, &QPushButton::clicked, this, command);
        return b;
    };

    openButton_ = pushButton("openButton", tr("Open"), tr("Open"), &VideoPage::open);
    btnPlay_ = toolButton("btnPlay", QStyle::SP_MediaPlay, "Play", &VideoPage::playClicked);
    btnPause_ = toolButton("btnPause", QStyle::SP_MediaPause, "Pause", &VideoPage::pauseClicked);
    btnStop_ = toolButton("btnStop", QStyle::SP_MediaStop, "Stop", &VideoPage::stopClicked);
    btnStep_ = toolButton("btnStep", QStyle::SP_MediaSkipForward, "frame step forward", &VideoPage::stepClicked);
    btnStep_->setEnabled(false);
    btnStepBack_ =
        toolButton("btnStepBack", QStyle::SP_MediaSkipBackward, "frame step back", &VideoPage::stepBackClicked);
    btnStepBack_->setEnabled(false);

    frameNumber_ = new QLineEdit(QStringLiteral("1"), this);
    frameNumber_->setObjectName(QStringLiteral("frameNumber"));
    frameNumber_->setToolTip(tr("jump to the specified frame"));
    QPalette fp = frameNumber_->palette();
    fp.setColor(QPalette::Base, Qt::black);
    fp.setColor(QPalette::Text, kFieldText);
    frameNumber_->setPalette(fp);
    btnGoto_ = toolButton("btnGoto", QStyle::SP_ArrowRight, "jump to the specified frame", &VideoPage::gotoClicked);
    btnGoto_->setEnabled(false);

    captureButton_ = pushButton("captureButton", tr("Capture"), tr("Captures the current frame"), &VideoPage::capture);
    captureButton_->setEnabled(false);

    markInButton_ =
        pushButton("markInButton", tr("In"), tr("Marks the frame shown as the first of the range to capture"),
                   &VideoPage::markIn, tr("Mark the in point"));
    markOutButton_ =
        pushButton("markOutButton", tr("Out"), tr("Marks the frame shown as the last of the range to capture"),
                   &VideoPage::markOut, tr("Mark the out point"));
    every_ = new QSpinBox(this);
    every_->setObjectName(QStringLiteral("everyField"));
    every_->setRange(1, 1000);
    every_->setValue(1);
    every_->setPrefix(tr("every "));
    every_->setAccessibleName(tr("Capture every k-th frame"));
    every_->setToolTip(tr("Captures every k-th frame of the range"));
    captureRangeButton_ = pushButton("captureRangeButton", tr("Capture range"),
                                     tr("Captures the frames from the in point to the out point"),
                                     &VideoPage::captureRange, tr("Capture the marked range"));
    for (QPushButton* b : {markInButton_, markOutButton_, captureRangeButton_}) b->setEnabled(false);

    soundLevel_ = new QSlider(Qt::Horizontal, this);
    soundLevel_->setObjectName(QStringLiteral("soundLevel"));
    soundLevel_->setToolTip(tr("Sound Level"));
    soundLevel_->setRange(0, 10000);
    soundLevel_->setTickInterval(1000);
    soundLevel_->setTickPosition(QSlider::NoTicks);
    soundLevel_->setPageStep(1000);
    soundLevel_->setValue(0);
    volumeLabel_ = new QLabel(tr("Volume (0%)"), this);
    volumeLabel_->setObjectName(QStringLiteral("volumeLabel"));
    volumeLabel_->setVisible(false);

    fileNameLabel_ = new QLabel(this);
    fileNameLabel_->setObjectName(QStringLiteral("fileNameLabel"));
    QFont bold = fileNameLabel_->font();
    bold.setBold(true);
    fileNameLabel_->setFont(bold);

    trackBar_ = new SeekBar(source_->seekBar(), source_->player(), this);
    trackBar_->setObjectName(QStringLiteral("seekBar"));
    trackBar_->setToolTip(tr("Seeking bar"));
    trackBar_->setBarRange(0, trackBar_->maximum());

    videoWindow_ = new VideoArea(source_->grabBitmap(), this);
    videoWindow_->setObjectName(QStringLiteral("videoWindow"));
    videoWindow_->setGeometry(kVideoArea);
    videoWindow_->setVisible(false);

    // Attached to the video area by the first open.
    playbackMenu_ = new QMenu(this);
    connect(playbackMenu_->addAction(tr("&Play")), &QAction::triggered, this, &VideoPage::playClicked);
    connect(playbackMenu_->addAction(tr("P&ause")), &QAction::triggered, this, &VideoPage::pauseClicked);
    connect(playbackMenu_->addAction(tr("&Stop")), &QAction::triggered, this, &VideoPage::stopClicked);

    // The row of controls, left to right: width, height and the gap before a group.
    struct Place {
        QWidget* control;
        int width, height;
        int gap = 0;
    };
    const int button = kButtonHeight, field = 21;
    const Place row[] = {
        {openButton_, 60, button},      {btnPlay_, 28, button},        {btnPause_, 28, button},
        {btnStop_, 28, button},         {btnStepBack_, 28, button, 6}, {btnStep_, 28, button},
        {frameNumber_, 45, field},      {btnGoto_, 28, button},        {captureButton_, 70, button, 6},
        {markInButton_, 36, button, 6}, {markOutButton_, 40, button},  {every_, 80, field},
        {captureRangeButton_, 100, button}, {soundLevel_, 59, field, 6}, {volumeLabel_, 90, field},
    };
    int x = 3;
    for (const Place& p : row) {
        x += p.gap;
        p.control->setGeometry(x, kRowTop + (kButtonHeight - p.height) / 2, p.width, p.height);
        x += p.width + 3;
    }

    // Space, the arrows, Home and End are the main window's Frames menu (app/main_actions.cpp).
    connect(frameNumber_, &QLineEdit::returnPressed, this, &VideoPage::gotoClicked);
    // One job at a time: the range waits for the running one to end.
    connect(&ctx_.jobs, &JobRunner::busyChanged, this,
            [this](bool busy) { captureRangeButton_->setEnabled(!busy && captureButton_->isEnabled()); });
    connect(soundLevel_, &QSlider::valueChanged, this, &VideoPage::soundLevelChange);
    connect(trackBar_, &SeekBar::trackBarTimer, this, &VideoPage::trackBarTimer);
    // A drag of the thumb moves the picture: the panels follow it, paused or not.
    connect(trackBar_, &SeekBar::Sought, this, &VideoPage::ShowPosition);
}

void VideoPage::resizeEvent(QResizeEvent* e) {
    Page::resizeEvent(e);
    fileNameLabel_->setGeometry(3, kFileNameTop, std::max(0, width() - 6), 18);
    trackBar_->setGeometry(0, kTrackBarTop, width(), kTrackBarHeight);
}

void VideoPage::pageDeactivated() {
    if (source_->player().active()) source_->player().stop();
}

void VideoPage::windowClosing() { source_->player().close(); }

void VideoPage::writePanel(int panel, const QString& text) {
    ctx_.window.setStatusText(panel, text);
    const QMainWindow* main = dynamic_cast<QMainWindow*>(&ctx_.window);
    const QFontMetrics metrics = main ? main->statusBar()->fontMetrics() : fontMetrics();
    ctx_.window.setStatusWidth(panel, metrics.horizontalAdvance(text + QStringLiteral("00")));
}

void VideoPage::open() {
    ctx_.commands.run(BusyCursor::Hourglass, [&](CommandScope&) {
        const QString path = ctx_.prompts.openFile(tr("Open"), QString(), openFilter());
        if (!path.isEmpty()) openFile(path);
    });
}

void VideoPage::OpenDroppedFile(const QString& path) {
    ctx_.commands.run(BusyCursor::Hourglass, [&](CommandScope&) { openFile(path); });
}

void VideoPage::openFile(const QString& path) {
    const QString earlierName = videoFileName_;
    const QString earlierLabel = fileNameLabel_->text();
    videoFileName_ = QFileInfo(path).fileName();
    fileNameLabel_->setText(videoFileName_ + QStringLiteral(" --- LOADING..."));
    if (QWidget* w = window(); w && w->isVisible()) w->repaint();

    Playback& player = source_->player();
    try {
        player.activate();
        // The earlier video stays in the player until the new file has been opened (the
        // backend lets it go only then), so a file that cannot be played leaves the page,
        // the playback and the label as they were.
        player.open(std::filesystem::path(QFile::encodeName(path).toStdString()));
    } catch (const KelvoraError& e) {
        // The earlier video plays on under its own name (or nothing is open); the error box
        // says in words what failed, the decoder's reason goes to its details.
        videoFileName_ = earlierName;
        fileNameLabel_->setText(earlierLabel);
        const QFileInfo file(path);
        throw DetailedError(file.isFile() && file.isReadable() ? kUnreadableVideo : kUnopenableFile,
                            QFile::encodeName(file.fileName()).toStdString() + ": " + e.what());
    } catch (...) {
        videoFileName_ = earlierName;
        fileNameLabel_->setText(earlierLabel);
        throw;
    }

    videoWindow_->setPopupMenu(playbackMenu_);

    // Moving the slider by code sets the volume only when it really moves; the player
    // re-sent its stored volume after rendering anyway.
    if (soundLevel_->value() != kOpenVolume) {
        const QSignalBlocker block(soundLevel_);
        soundLevel_->setValue(kOpenVolume);
        applyVolume();
    }
    volumeLabel_->setText(Q(VolumeLabelText(kOpenVolume)));

    const OpenedVideo opened = source_->startPlayback();
    frameCount_ = opened.frameCount;
    mediaDuration_ = opened.mediaDuration;
    trackBar_->setBarRange(source_->seekBar().minimum(), source_->seekBar().maximum());

    if (opened.running) {
        videoWidth_ = opened.width;
        videoHeight_ = opened.height;
        writePanel(2, Q(SizePanelText(videoWidth_, videoHeight_)));
        ctx_.window.shrinkToBase(); // a smaller video after a larger one: a smaller window
        const VideoLayout layout =
            LayoutForVideo(ctx_.window.windowWidth(), ctx_.window.windowHeight(), videoWidth_, videoHeight_);
        ctx_.window.growWindow(layout.windowWidth, layout.windowHeight);
        // A video larger than the screen allows is shown scaled down to the room the
        // window has, with the scale in the status bar.
        const int roomW = ctx_.window.windowWidth() - kWindowExtraWidth;
        const int roomH = ctx_.window.windowHeight() - kWindowExtraHeight;
        int areaW = layout.AreaWidth, areaH = layout.AreaHeight;
        if (videoWidth_ > roomW || videoHeight_ > roomH) {
            const double scale = std::min({1.0, double(std::max(1, roomW)) / videoWidth_,
                                           double(std::max(1, roomH)) / videoHeight_});
            areaW = std::max(1, int(videoWidth_ * scale));
            areaH = std::max(1, int(videoHeight_ * scale));
        }
        videoWindow_->resize(areaW, areaH);
        writePanel(3, areaW < videoWidth_ || areaH < videoHeight_
                          ? QStringLiteral("Shown at %1%").arg(int(std::lround(100.0 * areaW / videoWidth_)))
                          : QString());
    }

    fileNameLabel_->setText(videoFileName_);
    videoPath_ = path;
    trackBar_->setMarks(-1, -1);
    ShowPosition();
    captureButton_->setEnabled(true);
    markInButton_->setEnabled(true);
    markOutButton_->setEnabled(true);
    captureRangeButton_->setEnabled(!ctx_.jobs.busy());
    btnStep_->setEnabled(true);
    btnStepBack_->setEnabled(true);
    btnGoto_->setEnabled(true);
    videoWindow_->setVisible(true);
    volumeLabel_->setVisible(true);
    emit videoOpened(path);
}

void VideoPage::playClicked() {
    ctx_.commands.run(BusyCursor::None, [&](CommandScope&) { source_->player().play(); });
}

void VideoPage::pauseClicked() {
    ctx_.commands.run(BusyCursor::None, [&](CommandScope&) { source_->player().pause(); });
}

void VideoPage::stopClicked() {
    ctx_.commands.run(BusyCursor::None, [&](CommandScope&) {
        source_->player().stop();
        ShowPosition();
    });
}

void VideoPage::ShowPosition() {
    if (source_->player().active() && source_->player().hasFile()) trackBar_->tick();
}

void VideoPage::stepClicked() {
    ctx_.commands.run(BusyCursor::None, [&](CommandScope&) {
        if (!source_->player().active() || !btnStep_->isEnabled()) return;
        source_->stepFrame();
        ShowPosition();
    });
}

void VideoPage::stepBackClicked() {
    ctx_.commands.run(BusyCursor::None, [&](CommandScope&) {
        if (!source_->player().active() || !btnStepBack_->isEnabled()) return;
        source_->stepBack();
        ShowPosition();
    });
}

void VideoPage::GotoIndex(std::int64_t index) {
    ctx_.commands.run(BusyCursor::None, [&](CommandScope&) {
        if (!source_->player().active() || !btnGoto_->isEnabled()) return;
        source_->seekBar().seekTo(int(index));
        ShowPosition();
    });
}

void VideoPage::FirstFrame() { GotoIndex(0); }

void VideoPage::LastFrame() { GotoIndex(source_->seekBar().maximum()); }

void VideoPage::PlayOrPause() {
    if (source_->player().state() == PlayerState::Playing)
        pauseClicked();
    else
        playClicked();
}

void VideoPage::gotoClicked() {
    ctx_.commands.run(BusyCursor::None, [&](CommandScope&) {
        const std::string warning = source_->gotoFrame(frameNumber_->text().toStdString());
        if (!warning.empty()) {
            ctx_.prompts.warn(Q(warning));
            return;
        }
        ShowPosition();
    });
}

void VideoPage::capture() {
    ctx_.commands.run(BusyCursor::None, [&](CommandScope&) {
        // The copy is taken under the grab bitmap's lock, so it never holds half a frame.
        const Raster preview = source_->captureFrame();
        ctx_.strip.addCapturedFrame(preview);
        ctx_.state.currentCapturedIndex = 0;
    });
}

void VideoPage::markIn() {
    if (videoPath_.isEmpty()) return;
    trackBar_->setMarks(trackBar_->position(), trackBar_->markOut());
}

void VideoPage::markOut() {
    if (videoPath_.isEmpty()) return;
    trackBar_->setMarks(trackBar_->markIn(), trackBar_->position());
}

void VideoPage::captureRange() {
    if (videoPath_.isEmpty() || ctx_.jobs.busy()) return;
    FrameRange range;
    range.from = trackBar_->markIn() >= 0 ? trackBar_->markIn() : trackBar_->minimum();
    range.to = trackBar_->markOut() >= 0 ? trackBar_->markOut() : trackBar_->maximum();
    if (range.from > range.to) std::swap(range.from, range.to);
    range.every = every_->value();

    struct Shared {
        PictureLoader io; // writes the frame files as Capture's work image does
        std::vector<std::filesystem::path> files;
        std::vector<QImage> thumbnails;
        ~Shared() {
            std::error_code ignored; // what a cancelled or failed job wrote goes
            for (const auto& f : files) std::filesystem::remove(f, ignored);
        }
    };
    auto shared = std::make_shared<Shared>();
    shared->io.params = ctx_.workImage.params;
    const Workspace& workspace = ctx_.workspace;
    auto work = [shared, range, &workspace, path = std::filesystem::path(QFile::encodeName(videoPath_).toStdString())](
                    JobProgress& progress) {
        progress.setMaximum(int(std::min<std::int64_t>(range.count(), 1 << 30)));
        FrameRangeReader reader(path);
        reader.read(range, [&](std::int64_t, Raster&& picture) {
            progress.checkCancelled();
            const std::filesystem::path file =
                workspace.scratchName("range" + std::to_string(shared->files.size()) + ".bmp");
            shared->files.push_back(file);
            shared->io.saveToBmpFile(file, picture, WriteDurability::System);
            shared->thumbnails.push_back(ThumbnailStrip::MakeThumbnail(picture));
            progress.advance();
            return true;
        });
    };
    auto finish = [this, shared] {
        std::vector<int> numbers;
        std::vector<QImage> thumbnails;
        for (std::size_t i = 0; i < shared->files.size(); ++i) {
            const int n = ctx_.state.nextCapturedNumber;
            if (!ctx_.workspace.putFrameBack(FrameKind::Captured, n, shared->files[i])) continue;
            ++ctx_.state.nextCapturedNumber;
            numbers.push_back(n);
            thumbnails.push_back(shared->thumbnails[i]);
        }
        shared->files.clear();
        ctx_.strip.appendWrittenFrames(numbers, thumbnails);
        if (!numbers.empty()) ctx_.state.currentCapturedIndex = 0;
    };
    ctx_.jobs.start(tr("Capturing frames %1 to %2").arg(range.from).arg(range.to), std::move(work), std::move(finish));
}

void VideoPage::soundLevelChange() {
    ctx_.commands.run(BusyCursor::None, [&](CommandScope&) { applyVolume(); });
}

void VideoPage::applyVolume() { volumeLabel_->setText(Q(source_->soundLevelChange(soundLevel_->value()))); }

void VideoPage::trackBarTimer(std::int64_t current, std::int64_t duration) {
    writePanel(0, Q(PositionPanelText(current, duration)));
    writePanel(1, Q(FramePanelText(trackBar_->position(), trackBar_->maximum())));
}

} // namespace kv
