// The "Video" page: the controls of the playback graph, the seeking bar, the video area
// and Capture, which turns the frame on screen into a captured frame of the strip.
#include "video/page/video_page.h"

#include "video/page/seek_track_bar.h"
#include "video/page/video_window.h"

#include "shell/captured_strip.h"
#include "shell/command_guard.h"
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
#include <QSignalBlocker>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace kv {

namespace {

// Geometry of the page: the button panel on top, the video area below it.
constexpr int kPanelHeight = 78;
constexpr int kRowTop = 4;
constexpr int kButtonHeight = 25;
constexpr int kFileNameTop = 32;
constexpr int kTrackBarTop = 52;
constexpr int kTrackBarHeight = 24;
constexpr int kAreaLeft = 3;
constexpr int kAreaTop = 80;
constexpr int kAreaWidth = 550;
constexpr int kAreaHeight = 340;

// The volume the slider is set to by every open.
constexpr int kOpenVolume = 2000;

// The frame-number field's colours: TColor 0x00A6CAF0 on black.
const QColor kFieldText(0xF0, 0xCA, 0xA6);

QString Q(const std::string& s) { return QString::fromStdString(s); }

} // namespace

const QString& VideoPage::OpenFilter() {
    static const QString filter = QStringLiteral(
        "Video files (*.avi *.mpg *.mpe *.mpeg);;AVI files (*.avi);;MPEG files (*.mpg *.mpe *.mpeg)");
    return filter;
}

VideoPage::VideoPage(AppContext& context, QWidget* parent)
    : TPage(parent), ctx_(context), source_(std::make_unique<TVideoSource>()) {
    BuildControls();
    // Runs on the streaming thread under the grab bitmap's lock: only posts a repaint.
    source_->SetRepaint([w = videoWindow_] { w->FrameArrived(); });
}

VideoPage::~VideoPage() {
    // The streaming thread ends first; then the widgets that read the grab bitmap and the
    // seeking bar's state go, before the source that owns both.
    source_->Graph().ClearGraph();
    delete trackBar_;
    delete videoWindow_;
}

void VideoPage::BuildControls() {
    auto toolButton = [this](const char* name, QStyle::StandardPixmap icon, const char* hint) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(QLatin1String(hint));
        return b;
    };

    btOpen_ = new QPushButton(QStringLiteral("Open"), this);
    btOpen_->setObjectName(QStringLiteral("btOpen"));
    btOpen_->setToolTip(QStringLiteral("Open"));
    btnPlay_ = toolButton("btnPlay", QStyle::SP_MediaPlay, "Play");
    btnPause_ = toolButton("btnPause", QStyle::SP_MediaPause, "Pause");
    btnStop_ = toolButton("btnStop", QStyle::SP_MediaStop, "Stop");
    btnStep_ = toolButton("btnStep", QStyle::SP_MediaSkipForward, "frame step forward");
    btnStep_->setEnabled(false);

    frameNumber_ = new QLineEdit(QStringLiteral("1"), this);
    frameNumber_->setObjectName(QStringLiteral("FrameNumber"));
    frameNumber_->setToolTip(QStringLiteral("jump to the specified frame"));
    QPalette fp = frameNumber_->palette();
    fp.setColor(QPalette::Base, Qt::black);
    fp.setColor(QPalette::Text, kFieldText);
    frameNumber_->setPalette(fp);
    btnGoto_ = toolButton("btnGoto", QStyle::SP_ArrowRight, "jump to the specified frame");
    btnGoto_->setEnabled(false);

    btCapture_ = new QPushButton(QStringLiteral("Capture"), this);
    btCapture_->setObjectName(QStringLiteral("btCapture"));
    btCapture_->setToolTip(QStringLiteral("Captures the current frame"));
    btCapture_->setEnabled(false);

    soundLevel_ = new QSlider(Qt::Horizontal, this);
    soundLevel_->setObjectName(QStringLiteral("SoundLevel"));
    soundLevel_->setToolTip(QStringLiteral("Sound Level"));
    soundLevel_->setRange(0, 10000);
    soundLevel_->setTickInterval(1000);
    soundLevel_->setTickPosition(QSlider::NoTicks);
    soundLevel_->setPageStep(1000);
    soundLevel_->setValue(0);
    volumeLabel_ = new QLabel(QStringLiteral("Volume (0%)"), this);
    volumeLabel_->setObjectName(QStringLiteral("VolumeLabel"));
    volumeLabel_->setVisible(false);

    fileNameLabel_ = new QLabel(this);
    fileNameLabel_->setObjectName(QStringLiteral("FileNameLabel"));
    QFont bold = fileNameLabel_->font();
    bold.setBold(true);
    fileNameLabel_->setFont(bold);

    trackBar_ = new TSeekTrackBar(source_->SeekBar(), source_->Graph(), this);
    trackBar_->setObjectName(QStringLiteral("TrackBar"));
    trackBar_->setToolTip(QStringLiteral("Seeking bar"));
    trackBar_->SetBarRange(0, trackBar_->maximum());

    videoWindow_ = new TVideoWindow(source_->GrabBitmap(), this);
    videoWindow_->setObjectName(QStringLiteral("VideoWindow"));
    videoWindow_->setGeometry(kAreaLeft, kAreaTop, kAreaWidth, kAreaHeight);
    videoWindow_->setVisible(false);

    // Attached to the video area by the first open.
    playbackMenu_ = new QMenu(this);
    connect(playbackMenu_->addAction(QStringLiteral("&Play")), &QAction::triggered, this, &VideoPage::btnPlayClick);
    connect(playbackMenu_->addAction(QStringLiteral("P&ause")), &QAction::triggered, this, &VideoPage::btnPauseClick);
    connect(playbackMenu_->addAction(QStringLiteral("&Stop")), &QAction::triggered, this, &VideoPage::btnStopClick);

    // The row of controls, left to right.
    int x = 3;
    auto place = [&](QWidget* w, int width, int height = kButtonHeight) {
        w->setGeometry(x, kRowTop + (kButtonHeight - height) / 2, width, height);
        x += width + 3;
    };
    place(btOpen_, 60);
    place(btnPlay_, 28);
    place(btnPause_, 28);
    place(btnStop_, 28);
    x += 6;
    place(btnStep_, 28);
    place(frameNumber_, 45, 21);
    place(btnGoto_, 28);
    x += 6;
    place(btCapture_, 70);
    x += 6;
    place(soundLevel_, 59, 21);
    place(volumeLabel_, 90, 21);

    connect(btOpen_, &QPushButton::clicked, this, &VideoPage::btOpenClick);
    connect(btnPlay_, &QToolButton::clicked, this, &VideoPage::btnPlayClick);
    connect(btnPause_, &QToolButton::clicked, this, &VideoPage::btnPauseClick);
    connect(btnStop_, &QToolButton::clicked, this, &VideoPage::btnStopClick);
    connect(btnStep_, &QToolButton::clicked, this, &VideoPage::btnStepClick);
    connect(btnGoto_, &QToolButton::clicked, this, &VideoPage::btnGotoClick);
    connect(btCapture_, &QPushButton::clicked, this, &VideoPage::btCaptureClick);
    connect(soundLevel_, &QSlider::valueChanged, this, &VideoPage::SoundLevelChange);
    connect(trackBar_, &TSeekTrackBar::TrackBarTimer, this, &VideoPage::TrackBarTimer);
}

void VideoPage::resizeEvent(QResizeEvent* e) {
    TPage::resizeEvent(e);
    fileNameLabel_->setGeometry(3, kFileNameTop, std::max(0, width() - 6), 18);
    trackBar_->setGeometry(0, kTrackBarTop, width(), kTrackBarHeight);
}

void VideoPage::PageDeactivated() {
    if (source_->Graph().Active()) source_->Graph().Stop();
}

void VideoPage::WindowClosing() { source_->Graph().ClearGraph(); }

void VideoPage::WritePanel(int panel, const QString& text) {
    ctx_.window.SetStatusText(panel, text);
    const QMainWindow* main = dynamic_cast<QMainWindow*>(&ctx_.window);
    const QFontMetrics metrics = main ? main->statusBar()->fontMetrics() : fontMetrics();
    ctx_.window.SetStatusWidth(panel, metrics.horizontalAdvance(text + QStringLiteral("00")));
}

void VideoPage::btOpenClick() {
    ctx_.commands.Run(BusyCursor::Hourglass, [&](CommandScope&) {
        const QString path = ctx_.prompts.OpenFile(QStringLiteral("Open"), QString(), OpenFilter());
        if (!path.isEmpty()) OpenFile(path);
    });
}

void VideoPage::OpenFile(const QString& path) {
    const QString earlierName = videoFileName_;
    const QString earlierLabel = fileNameLabel_->text();
    videoFileName_ = QFileInfo(path).fileName();
    fileNameLabel_->setText(videoFileName_ + QStringLiteral(" --- LOADING..."));
    if (QWidget* w = window(); w && w->isVisible()) w->repaint();

    TFilterGraph& graph = source_->Graph();
    try {
        graph.Activate();
        // The earlier video stays in the graph until the new file has been opened (the
        // backend lets it go only then), so a file that cannot be played leaves the page,
        // the playback and the label as they were.
        graph.RenderFile(std::filesystem::path(QFile::encodeName(path).toStdString()));
    } catch (...) {
        videoFileName_ = earlierName;
        fileNameLabel_->setText(earlierLabel);
        throw;
    }

    videoWindow_->SetPopupMenu(playbackMenu_);

    // Moving the slider by code sets the volume only when it really moves; the graph
    // re-sent its stored volume after rendering anyway.
    if (soundLevel_->value() != kOpenVolume) {
        const QSignalBlocker block(soundLevel_);
        soundLevel_->setValue(kOpenVolume);
        ApplyVolume();
    }
    volumeLabel_->setText(Q(VolumeLabelText(kOpenVolume)));

    const TOpenedVideo opened = source_->StartPlayback();
    frameCount_ = opened.FrameCount;
    mediaDuration_ = opened.MediaDuration;
    trackBar_->SetBarRange(source_->SeekBar().Minimum(), source_->SeekBar().Maximum());

    if (opened.Running) {
        videoWidth_ = opened.Width;
        videoHeight_ = opened.Height;
        WritePanel(2, Q(SizePanelText(videoWidth_, videoHeight_)));
        const TVideoLayout layout =
            LayoutForVideo(ctx_.window.WindowWidth(), ctx_.window.WindowHeight(), videoWidth_, videoHeight_);
        ctx_.window.GrowWindow(layout.WindowWidth, layout.WindowHeight);
        videoWindow_->resize(layout.AreaWidth, layout.AreaHeight);
    }

    fileNameLabel_->setText(videoFileName_);
    btCapture_->setEnabled(true);
    btnStep_->setEnabled(true);
    btnGoto_->setEnabled(true);
    videoWindow_->setVisible(true);
    graph.SetVideoVisible(true);
    volumeLabel_->setVisible(true);
}

void VideoPage::btnPlayClick() {
    ctx_.commands.Run(BusyCursor::None, [&](CommandScope&) { source_->Graph().Play(); });
}

void VideoPage::btnPauseClick() {
    ctx_.commands.Run(BusyCursor::None, [&](CommandScope&) { source_->Graph().Pause(); });
}

void VideoPage::btnStopClick() {
    ctx_.commands.Run(BusyCursor::None, [&](CommandScope&) { source_->Graph().Stop(); });
}

void VideoPage::btnStepClick() {
    ctx_.commands.Run(BusyCursor::None, [&](CommandScope&) {
        if (!source_->Graph().Active()) return;
        // The thumb takes the stepped value and keeps it until the next tick.
        const QString text = Q(source_->StepFrame());
        trackBar_->SetPosition(source_->SeekBar().Position());
        WritePanel(1, text);
    });
}

void VideoPage::btnGotoClick() {
    ctx_.commands.Run(BusyCursor::None, [&](CommandScope&) {
        const std::string warning = source_->GotoFrame(frameNumber_->text().toStdString());
        if (!warning.empty()) {
            ctx_.prompts.Warn(Q(warning));
            return;
        }
        trackBar_->SetPosition(source_->SeekBar().Position());
    });
}

void VideoPage::btCaptureClick() {
    ctx_.commands.Run(BusyCursor::None, [&](CommandScope&) {
        // The copy is taken under the grab bitmap's lock, so it never holds half a frame.
        const TBitmap preview = source_->CaptureFrame();
        ctx_.strip.AddCapturedFrame(preview);
        ctx_.state.CurrentCapturedIndex = 0;
    });
}

void VideoPage::SoundLevelChange() {
    ctx_.commands.Run(BusyCursor::None, [&](CommandScope&) { ApplyVolume(); });
}

void VideoPage::ApplyVolume() { volumeLabel_->setText(Q(source_->SoundLevelChange(soundLevel_->value()))); }

void VideoPage::TrackBarTimer(std::int64_t current, std::int64_t duration) {
    WritePanel(0, Q(PositionPanelText(current, duration)));
    WritePanel(1, Q(FramePanelText(trackBar_->Position(), trackBar_->maximum())));
}

} // namespace kv
