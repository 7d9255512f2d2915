// MainWindow's assembly: the menu bar, the strip, the pages and the status bar; the
// commands' enabled state follows every change that can alter it.
#include "app/main_window.h"

#include "app/command_line.h"
#include "app/main_actions.h"

#include "composer/page/avi_export_page.h"

#include "composer/animation_manifest.h"
#include "composer/page/gif_manager_page.h"
#include "core/errors.h"
#include "core/workspace.h"
#include "editing/page/frame_editor.h"
#include "editing/page/images_manager_page.h"
#include "export/page/save_options_dialog.h"
#include "formats/picture_loader.h"
#include "recording/page/record_page.h"
#include "shell/job_runner.h"
#include "shell/job_status.h"
#include "shell/accessible_names.h"
#include "shell/empty_hint.h"
#include "transitions/page/transition_group.h"
#include "video/page/video_page.h"

#include <cstdio>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QListWidget>
#include <QMenuBar>
#include <QSpinBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QShortcut>
#include <QSettings>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QIcon>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QUrl>
#include <QVBoxLayout>

// The help page compiled into this static library; its resources register on request.
static void InitHelpResource() { Q_INIT_RESOURCE(help); }

// The menus' and tool bar's icons come from the desktop's icon theme; an icon it lacks, or
// every icon where there is no theme (a bare X server, offscreen), from the bundled one.
static void UseBundledIconsWhereTheThemeHasNone() {
    // This registers the bundled icon resource, so ":/icons" can serve as a theme search path.
    Q_INIT_RESOURCE(icons);
    const QString bundled = QStringLiteral("kelvora");
    QStringList paths = QIcon::themeSearchPaths();
    if (!paths.contains(QStringLiteral(":/icons"))) QIcon::setThemeSearchPaths(paths << QStringLiteral(":/icons"));
    // With no theme, or only hicolor, the bundled set becomes the theme. Under a real desktop
    // theme, the bundled set only fills icons that theme lacks.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor")) QIcon::setThemeName(bundled);
    else QIcon::setFallbackThemeName(bundled);
}

namespace kv {

namespace {
// These are fixed pixel sizes: the width of the column holding the captured strip, and the height
// of its button panel.
constexpr int kLeftColumnWidth = 229;
constexpr int kButtonPanelHeight = 125;
} // namespace

MainWindow::MainWindow(Workspace& workspace, UserPrompts& prompts, QWidget* parent)
    : QMainWindow(parent), workspace_(workspace), prompts_(prompts) {
    UseBundledIconsWhereTheThemeHasNone();
    // Creation handler, in order: the workspace is already open (the caller holds its
    // lock); defaults; scratch bitmaps.
    workImage_ = std::make_unique<PictureLoader>();
    commands_ = std::make_unique<CommandGuard>(prompts_, this);
    jobs_ = std::make_unique<JobRunner>(prompts_);
    undo_ = new QUndoStack(this);

    setWindowTitle(QStringLiteral("Kelvora 7.0"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint);
    // The desktop's own palette (light or dark) and font.

    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    auto* column = new QWidget(central);
    column->setFixedWidth(kLeftColumnWidth);
    row->addWidget(column);
    // buildLeftColumn creates strip_, which AppContext needs below, so it must run before ctx_ is
    // made.
    buildLeftColumn(column);

    ctx_ = std::unique_ptr<AppContext>(
        new AppContext{workspace_, prompts_, *commands_, state_, *workImage_, *strip_, *this, *jobs_, *undo_});
    strip_->setContext(ctx_.get());

    pages_ = new QTabWidget(central);
    row->addWidget(pages_, 1);
    // The tabs are added in order Video, Images manager, GIF manager, AVI export, then Record.
    // That order gives the indexes that PageId and OpenStartFiles use, such as 0 for Video and 2
    // for the GIF manager.
    videoPage_ = new VideoPage(*ctx_);
    imagesPage_ = new ImagesManagerPage(*ctx_);
    gifPage_ = new GifManagerPage(*ctx_);
    aviPage_ = new AviExportPage(*ctx_);
    pages_->setObjectName(QStringLiteral("pages"));
    pages_->setAccessibleName(tr("Pages"));
    pages_->addTab(videoPage_, tr("Video"));
    pages_->addTab(imagesPage_, tr("Images manager"));
    pages_->addTab(gifPage_, tr("GIF manager"));
    pages_->addTab(aviPage_, tr("AVI export"));
    auto* recordPage = new RecordPage(*ctx_, gifPage_);
    pages_->addTab(recordPage, tr("Record"));
    connect(recordPage->recordAction(), &QAction::triggered, this, [this, recordPage] { pages_->setCurrentWidget(recordPage); });
    QToolBar* tools = addToolBar(tr("Tools"));
    tools->setObjectName(QStringLiteral("tools"));
    tools->setMovable(false);
    // This runs before any action is on the tool bar, and it gives the first button child found
    // the accessible name "More tools".
    if (auto* more = tools->findChild<QAbstractButton*>()) more->setAccessibleName(tr("More tools"));
    recordPage->recordAction()->setIcon(QIcon::fromTheme(QStringLiteral("media-record")));
    tools->addAction(recordPage->recordAction());
    pages_->setCurrentIndex(0);
    // pageChanged is connected only after the start index is set.
    connect(pages_, &QTabWidget::currentChanged, this, &MainWindow::pageChanged);
    setCentralWidget(central);

    connect(strip_, &CapturedStrip::editorLoadRequested, imagesPage_, &ImagesManagerPage::loadCapturedFrame);
    connect(strip_, &CapturedStrip::editorEmptyRequested, imagesPage_, &ImagesManagerPage::showNothing);

    buildStatusBar();
    commands_->setGauge(this);

    state_.lastSaveFolder = QDir::homePath();
    // The transition scratch bitmaps all use 24-bit BGR pixels.
    for (Raster* b : {&state_.fromBitmap, &state_.toBitmap, &state_.backBitmap, &state_.mixBitmap})
        b->setPixelFormat(PixelFormat::Bgr24);
    InstallTransitionGroup(*gifPage_, *ctx_);
    // The save-parameters dialog, created hidden and reused by every export.
    auto* saveOptions = new SaveOptionsDialog(prompts_, this);
    // Only Qt-based prompts get the save-options dialog; other UserPrompts implementations are
    // left as they are.
    if (auto* qtPrompts = dynamic_cast<QtUserPrompts*>(&prompts_))
        qtPrompts->setSaveOptionsDialog([saveOptions](QWidget*, ExportFormat format, const Raster& firstFrame,
                                                      ExportSettings& settings) {
            return saveOptions->ask(format, firstFrame, settings);
        });

    // The minimum size is a start value; RestoreSettings later resizes to the remembered or
    // computed size.
    resize(kMinWidth, kMinHeight);
    setMinimumSize(kMinWidth, kMinHeight);
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());

    setAcceptDrops(true);
    // Empty places say what to do.
    videoHint_ = new EmptyHint(tr("Open a video or drop pictures here"), videoPage_, 80);
    stripHint_ = new EmptyHint(tr("Captured frames appear here"), strip_->view());
    editorHint_ = new EmptyHint(tr("Capture frames on the Video page to edit them here"), imagesPage_->editor());
    gifHint_ = new EmptyHint(tr("Load the captured frames, or drop pictures and GIFs here"),
                             gifPage_->preview()->parentWidget()); // the preview's scroll area
    connect(videoPage_, &VideoPage::videoOpened, this, [this](const QString& path) {
        videoHint_->setEmpty(false);
        // Every video that opens goes to the top of the recent files; pictures are added in
        // openFiles.
        actions_->addRecentFile(path);
    });
    // Alt+Up and Alt+Down move the selected frame in the strip.
    auto* up = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Up), strip_->view(), nullptr, nullptr, Qt::WidgetShortcut);
    connect(up, &QShortcut::activated, this, [this] { strip_->moveSelected(-1); });
    auto* down = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Down), strip_->view(), nullptr, nullptr, Qt::WidgetShortcut);
    connect(down, &QShortcut::activated, this, [this] { strip_->moveSelected(+1); });
    // This connection is not on refreshContext_, so enablingTick checks destroying_ itself.
    connect(jobs_.get(), &JobRunner::busyChanged, this, &MainWindow::enablingTick);

    // The menu bar holds the commands and their keys; the page buttons are the same commands.
    actions_ = new MainActions(*this);
    strip_->view()->setFocusPolicy(Qt::StrongFocus);
    strip_->view()->setAccessibleName(tr("Captured frames"));

    // Whatever can change which commands are enabled recomputes them: no polling.
    // The connections hang on a context of their own that goes first when the window does,
    // so nothing the pages signal on their way out reaches a window being destroyed.
    refreshContext_ = std::make_unique<QObject>();
    QObject* const ctx = refreshContext_.get();
    auto refresh = [this] { enablingTick(); };
    connect(strip_->view(), &ThumbnailStrip::selected, ctx, refresh);
    connect(strip_->view(), &ThumbnailStrip::countChanged, ctx, refresh);
    connect(commands_.get(), &CommandGuard::commandFinished, ctx, refresh);
    connect(jobs_.get(), &JobRunner::finished, ctx, refresh);
    connect(undo_, &QUndoStack::indexChanged, ctx, refresh);
    connect(pages_, &QTabWidget::currentChanged, ctx, refresh);
    QListWidget* list = gifPage_->frameList();
    connect(list, &QListWidget::itemSelectionChanged, ctx, refresh);
    connect(list->model(), &QAbstractItemModel::rowsInserted, ctx, refresh);
    connect(list->model(), &QAbstractItemModel::rowsRemoved, ctx, refresh);
    connect(list->model(), &QAbstractItemModel::rowsMoved, ctx, refresh);
    connect(list->model(), &QAbstractItemModel::modelReset, ctx, refresh);
    connect(imagesPage_->frameZoom(), &QComboBox::currentIndexChanged, ctx, refresh);
    for (QSpinBox* size : {gifPage_->canvasWidth(), gifPage_->canvasHeight()})
        connect(size, &QSpinBox::valueChanged, ctx, refresh);
    // A first pass sets every enabled state and hint before any change signal has fired.
    enablingTick();
    NameControlsOfEveryWindow();
    NameControls(this);
}

MainWindow::~MainWindow() {
    // The pages' widgets go after this; what they signal on their way out is not a change.
    destroying_ = true;
    refreshContext_.reset();
}

void MainWindow::OfferLeftoverFrames() {
    // Captured frames are asked about first, then the animation. The opening sentence goes only in
    // front of the first question shown. Leftovers the user declines, or that fail to load, are
    // discarded from the workspace.
    commands_->run(BusyCursor::None, [&](CommandScope&) {
        std::vector<int> numbers = workspace_.LeftoverCapturedFrames();
        const QString opening = tr("Kelvora did not close normally. ");
        const bool capturedAsked = !numbers.empty();
        if (capturedAsked &&
            !prompts_.confirm(opening + tr("Restore the %1 captured frames?").arg(numbers.size())))
            numbers.clear();
        // The animation list, from its note: only entries whose frame files are there.
        std::optional<AnimationManifest> animation;
        if (const std::optional<std::string> note = workspace_.ReadNote(kAnimationNoteName, kMaxAnimationNoteBytes))
            animation = ReadAnimationManifest(*note, GifManagerPage::kMaxGlobalSize, GifManagerPage::kMaxOffset);
        std::vector<int> animationNumbers;
        if (animation) {
            // A frame file missing, or left damaged by the crash, drops its entry.
            const std::vector<int> stored = workspace_.LeftoverAnimationFrames();
            std::erase_if(animation->entries, [&](const FrameEntry& e) {
                // binary_search assumes the stored numbers are in ascending order. An entry whose
                // number is missing from them is dropped.
                if (!std::binary_search(stored.begin(), stored.end(), e.number)) return true;
                try {
                    const std::optional<Raster> picture = ReadAnimationFrame(workspace_, e.number);
                    // A frame that throws while read, or reads as empty, drops its entry instead
                    // of aborting the restore.
                    return !picture || picture->empty();
                } catch (const std::exception&) {
                    return true;
                }
            });
            const QString question = tr("Restore the animation of %1 frames?").arg(animation->entries.size());
            // An animation left with no entries is dropped without asking.
            if (animation->entries.empty() || !prompts_.confirm(capturedAsked ? question : opening + question))
                animation.reset();
            else
                for (const FrameEntry& e : animation->entries) animationNumbers.push_back(e.number);
        }
        // Numbers cleared after a "no" answer are not kept, so every declined or dropped leftover
        // file is removed here, before anything is restored.
        workspace_.DiscardLeftoversExcept(numbers, animationNumbers);
        if (animation) gifPage_->restoreAnimation(*animation);
        if (numbers.empty()) return;
        for (int n : numbers) {
            // A frame file that no longer loads (damaged by the crash) is dropped, not shown.
            std::optional<Raster> picture;
            try {
                picture = workspace_.readFrame(FrameKind::Captured, n);
            } catch (const KelvoraError&) {
                picture.reset();
            }
            if (!picture || picture->empty()) {
                // An unreadable captured frame has its file deleted so it is not offered again.
                workspace_.deleteFrame(FrameKind::Captured, n);
                continue;
            }
            strip_->restoreCapturedFrame(n, *picture);
        }
        // The next captured number moves past the last restored one. For example, numbers {3, 7,
        // 12} with the next number at 1 give 13, so new captures do not reuse a number.
        state_.nextCapturedNumber = std::max(state_.nextCapturedNumber, numbers.back() + 1);
    });
}

void MainWindow::buildLeftColumn(QWidget* column) {
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(2);
    auto* view = new ThumbnailStrip(column);
    view->setObjectName(QStringLiteral("capturedStrip"));
    v->addWidget(view, 1);
    strip_ = new CapturedStrip(view, this);

    auto* panel = new QWidget(column);
    panel->setFixedHeight(kButtonPanelHeight);
    auto* grid = new QVBoxLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    auto* buttons = new QHBoxLayout;
    removeButton_ = new QPushButton(tr("Remove"), panel);
    removeButton_->setToolTip(tr("Remove selected image"));
    clearButton_ = new QPushButton(tr("Clear"), panel);
    clearButton_->setToolTip(tr("Remove all images"));
    saveButton_ = new QPushButton(tr("Save"), panel);
    saveButton_->setToolTip(tr("Save"));
    for (auto* b : {removeButton_, clearButton_, saveButton_}) buttons->addWidget(b);
    grid->addLayout(buttons);

    auto* saveAs = new QGroupBox(tr(" Save as ... "), panel);
    auto* sv = new QHBoxLayout(saveAs);
    sv->setContentsMargins(4, 2, 4, 2);
    saveFormat_ = new QComboBox(saveAs);
    saveFormat_->setObjectName(QStringLiteral("stripSaveFormat"));
    // The rows follow ExportFormatAt order, so a row index maps straight back to its format when
    // saving.
    for (int i = 0; i < kExportFormatCount; ++i)
        saveFormat_->addItem(QString::fromLatin1(ExportFormatRowOf(ExportFormatAt(i)).stripItem));
    saveFormat_->setCurrentIndex(0);
    saveFormat_->setAccessibleName(tr("Save as"));
    sv->addWidget(saveFormat_);
    auto* nameColumn = new QVBoxLayout;
    auto* nameLabel = new QLabel(tr("Filename"), saveAs);
    nameColumn->addWidget(nameLabel);
    auto* nameRow = new QHBoxLayout;
    fileName_ = new QLineEdit(QStringLiteral("frame"), saveAs);
    fileName_->setObjectName(QStringLiteral("stripFileName"));
    nameRow->addWidget(fileName_);
    nameLabel->setBuddy(fileName_);
    nameRow->addWidget(new QLabel(tr("+ number"), saveAs));
    nameColumn->addLayout(nameRow);
    sv->addLayout(nameColumn);
    grid->addWidget(saveAs);

    auto* help = new QHBoxLayout;
    auto* helpButton = new QPushButton(tr("Help"), panel);
    helpButton->setObjectName(QStringLiteral("btHelp"));
    auto* aboutButton = new QPushButton(tr("About"), panel);
    help->addWidget(helpButton);
    help->addWidget(aboutButton);
    grid->addLayout(help);
    v->addWidget(panel);

    connect(removeButton_, &QPushButton::clicked, strip_, &CapturedStrip::remove);
    connect(clearButton_, &QPushButton::clicked, strip_, &CapturedStrip::clearFrames);
    connect(saveButton_, &QPushButton::clicked, this,
            [this] { strip_->saveFrames(ExportFormatAt(saveFormat_->currentIndex()), fileName_->text()); });
    connect(helpButton, &QPushButton::clicked, this, &MainWindow::showHelp);
    connect(aboutButton, &QPushButton::clicked, this, &MainWindow::showAbout);
}

void MainWindow::buildStatusBar() {
    QStatusBar* bar = statusBar();
    // The first three panels are 20 pixels wide and centred; the fourth is 50 pixels wide and
    // keeps the label's default alignment.
    const int widths[4] = {20, 20, 20, 50};
    for (int i = 0; i < 4; ++i) {
        panels_[std::size_t(i)] = new QLabel(bar);
        panels_[std::size_t(i)]->setFixedWidth(widths[i]);
        if (i < 3) panels_[std::size_t(i)]->setAlignment(Qt::AlignCenter);
        bar->addWidget(panels_[std::size_t(i)]);
    }
    // The gauge lives inside the status bar, over everything right of panel 2.
    gauge_ = new QProgressBar(bar);
    gauge_->setTextVisible(true);
    QPalette gp = gauge_->palette();
    gp.setColor(QPalette::Highlight, QColor(0, 0, 0x80));
    gauge_->setPalette(gp);
    gauge_->setVisible(false);
    bar->setMinimumHeight(20);
    // The gauge stays hidden with this first geometry until showGauge places it.
    gauge_->setGeometry(0, 2, 10, std::max(4, bar->height() - 4));
    // Setting empty text also removes each panel's frame.
    for (int i = 0; i < 4; ++i) setStatusText(i, QString());
    statusInfo_ = new QLabel(bar);
    statusInfo_->setObjectName(QStringLiteral("statusInfo"));
    bar->addPermanentWidget(statusInfo_);
    // Permanent widgets sit at the right end: the page's status info, then the job status.
    bar->addPermanentWidget(new JobStatus(*jobs_, this, bar));
}

// The gauge covers the bar right of the first three panels. With widths 20, 20 and 20, left is 60,
// and the gauge starts at x 63, 5 pixels narrower than the bar's width less 60. raise puts it
// above the fourth panel.
void MainWindow::showGauge(int maximum) {
    gauge_->setMinimum(0);
    gauge_->setMaximum(maximum);
    gauge_->setValue(0);
    gauge_->setVisible(true);
    int left = 0;
    for (int i = 0; i < 3; ++i) left += panels_[std::size_t(i)]->width();
    gauge_->setGeometry(left + 3, 2, statusBar()->width() - left - 5, statusBar()->height() - 4);
    gauge_->raise();
}

void MainWindow::setGaugeProgress(int value) { gauge_->setValue(value); }

void MainWindow::hideGauge() {
    gauge_->setValue(gauge_->maximum());
    gauge_->setValue(0);
    gauge_->setVisible(false);
}

// Before pages_ exists, the Video page (index 0) is reported.
PageId MainWindow::activePage() const { return PageId(pages_ ? pages_->currentIndex() : 0); }

// Without any screen there is no limit. Otherwise the window frame's extra size is taken from the
// available area; for example, a 1920×1040 area with a 6×30 frame leaves 1914×1010.
QSize MainWindow::ScreenRoom() const {
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s) return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The title bar and borders the window system adds stay on screen too.
    const QSize frame = frameGeometry().size() - size();
    return s->availableGeometry().size() - frame;
}

// The window only ever grows, capped at the screen room. For example, width 900 asked to 2500 with
// 1914 of room becomes 1914. The size before the first grow is kept in baseSize_ so shrinkToBase
// can return to it.
void MainWindow::growWindow(int w, int h) {
    // Never past the screen's available area: what does not fit is shown scaled or scrolled.
    const QSize room = ScreenRoom();
    const int nw = std::max(width(), std::min(w, room.width()));
    const int nh = std::max(height(), std::min(h, room.height()));
    if (nw == width() && nh == height()) return;
    if (!grown_) baseSize_ = size();
    grown_ = true;
    // asked_ records the size this code requested, so resizeEvent can tell it apart from a resize
    // by the user.
    asked_ = QSize(nw, nh);
    resize(nw, nh);
    if (const QScreen* s = screen()) {
        // Grown near an edge: moved back so that it is wholly on screen.
        const QRect avail = s->availableGeometry();
        QRect g = frameGeometry();
        // Right and bottom are fixed first, then left and top. For a window larger than the area,
        // that leaves the top-left corner inside it.
        if (g.right() > avail.right()) g.moveRight(avail.right());
        if (g.bottom() > avail.bottom()) g.moveBottom(avail.bottom());
        if (g.left() < avail.left()) g.moveLeft(avail.left());
        if (g.top() < avail.top()) g.moveTop(avail.top());
        if (g.topLeft() != frameGeometry().topLeft()) move(g.topLeft());
    }
}

// This does nothing unless the window grew and the user has not resized it since.
void MainWindow::shrinkToBase() {
    if (!grown_) return;
    grown_ = false;
    asked_ = baseSize_;
    resize(baseSize_);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* e) {
    const QList<QUrl> urls = e->mimeData()->urls();
    // Only the first URL decides whether a drag is accepted. Drags are refused while a job runs.
    if (!urls.isEmpty() && urls.first().isLocalFile() && !jobs_->busy()) e->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* e) {
    QStringList paths;
    for (const QUrl& u : e->mimeData()->urls())
        if (u.isLocalFile()) paths << u.toLocalFile();
    if (paths.isEmpty()) return;
    e->acceptProposedAction();
    // The files open once the drag has finished: a video on "Video", pictures and GIFs
    // into the animation.
    QMetaObject::invokeMethod(this, [this, paths] { openFiles(paths); }, Qt::QueuedConnection);
}

void MainWindow::openFiles(const QStringList& paths) {
    // Files are ignored while a command or job runs. Only the sorted video and frames are used:
    // extra videos and a path taken as an option are dropped without a message.
    if (commands_->busy() || jobs_->busy()) return;
    const StartFiles files = SortStartFiles(paths);
    for (const QString& f : files.frames) actions_->addRecentFile(f);
    OpenStartFiles(*this, files);
}

void MainWindow::saveGifFromMenu() {
    // The empty-list check runs before the page switch, so the warning appears over whatever page
    // is shown.
    if (commands_->busy()) return;
    if (gifPage_->count() == 0) {
        prompts_.warn(tr("The animation list is empty."));
        return;
    }
    pages_->setCurrentIndex(int(PageId::GifManager));
    gifPage_->saveGif();
}

QSize MainWindow::StartSize() const {
    // Most of the screen, leaving room around it; never more than it.
    const QSize room = ScreenRoom();
    // Three quarters of the room, at least 1000×650, but never past the room itself. For 1920×1040
    // this gives 1440×780; for 800×600 it gives 800×600, then raised to the minimum size.
    const int w = std::min(room.width(), std::max(1000, room.width() * 3 / 4));
    const int h = std::min(room.height(), std::max(650, room.height() * 3 / 4));
    return QSize(std::max(kMinWidth, w), std::max(kMinHeight, h));
}

void MainWindow::RestoreSettings() {
    // From here on SaveSettings writes. A window closed before restoring leaves the stored
    // settings alone.
    remembers_ = true;
    QSettings settings;
    const QRect screenArea = screen() ? screen()->availableGeometry() : QRect();
    const QRect saved = settings.value(QStringLiteral("window/geometry")).toRect();
    // The saved geometry is used only when its centre is on the current screen's available area.
    // Its size is cut to the screen room and raised to the minimum.
    if (saved.isValid() && screenArea.contains(saved.center())) {
        resize(saved.size().boundedTo(ScreenRoom()).expandedTo(minimumSize()));
        move(saved.topLeft());
    } else {
        resize(StartSize());
        if (!screenArea.isEmpty()) move(screenArea.center() - rect().center());
    }
    actions_->setRecentFiles(settings.value(QStringLiteral("files/recent")).toStringList());
    const QString folder = settings.value(QStringLiteral("files/saveFolder")).toString();
    // A remembered save folder is used only if it is still a directory.
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) state_.lastSaveFolder = folder;
    // Every open sets its volume; the one the user chose last comes back after it.
    volume_ = settings.value(QStringLiteral("video/volume"), -1).toInt();
    connect(videoPage_->soundLevel(), &QSlider::valueChanged, this, [this](int v) { volume_ = v; });
    connect(videoPage_, &VideoPage::videoOpened, this, [this] {
        if (volume_ >= 0) videoPage_->soundLevel()->setValue(std::min(volume_, videoPage_->soundLevel()->maximum()));
    });
}

void MainWindow::SaveSettings() {
    if (!remembers_) return;
    QSettings settings;
    settings.setValue(QStringLiteral("window/geometry"), QRect(pos(), size()));
    settings.setValue(QStringLiteral("files/recent"), actions_->recentFiles());
    settings.setValue(QStringLiteral("files/saveFolder"), state_.lastSaveFolder);
    if (volume_ >= 0) settings.setValue(QStringLiteral("video/volume"), volume_);
}

void MainWindow::setStatusText(int panel, const QString& text) {
    // A panel is framed only while it says something: no blank boxes.
    QLabel* p = panels_[std::size_t(panel)];
    p->setText(text);
    // Panel | Sunken is used while there is text, and NoFrame while the panel is empty.
    p->setFrameStyle(text.isEmpty() ? QFrame::NoFrame : QFrame::Panel | QFrame::Sunken);
}

void MainWindow::setStatusWidth(int panel, int w) { panels_[std::size_t(panel)]->setFixedWidth(w); }

void MainWindow::enablingTick() {
    if (destroying_) return;
    // A job reading or writing the captured frames leaves them alone meanwhile.
    removeButton_->setEnabled(strip_->view()->selectedPosition() >= 0 && !strip_->framesInUse());
    clearButton_->setEnabled(strip_->count() > 0 && !strip_->framesInUse());
    saveButton_->setEnabled(strip_->count() > 0 && !jobs_->busy());
    // Each tab that is a Page recomputes its own commands' enabled state.
    for (int i = 0; i < pages_->count(); ++i)
        if (auto* p = qobject_cast<Page*>(pages_->widget(i))) p->enablingTick();
    stripHint_->setEmpty(strip_->count() == 0);
    editorHint_->setEmpty(strip_->count() == 0);
    gifHint_->setEmpty(gifPage_->count() == 0);
    showStatusInfo();
}

void MainWindow::showStatusInfo() {
    QString info;
    // Pages with no case show an empty text. On the GIF page with the first of 5 frames selected
    // on a 320×240 canvas, this reads "Frame 1 of 5 · canvas 320 × 240".
    switch (PageId(pages_->currentIndex())) {
    case PageId::Video:
        if (videoPage_->videoFileName().isEmpty()) info = tr("No video open");
        break;
    case PageId::ImagesManager:
        if (strip_->count() > 0 && state_.currentCapturedIndex >= 0)
            info = tr("Captured frame %1 of %2 · %3 × %4 · zoom %5")
                       .arg(state_.currentCapturedIndex + 1)
                       .arg(strip_->count())
                       .arg(state_.editorOriginalWidth)
                       .arg(state_.editorOriginalHeight)
                       .arg(imagesPage_->frameZoom()->currentText().trimmed());
        else
            info = strip_->count() == 1 ? tr("1 captured frame") : tr("%1 captured frames").arg(strip_->count());
        break;
    case PageId::GifManager: {
        const CanvasParams canvas = gifPage_->canvasParams();
        const int sel = gifPage_->selectedIndex();
        info = sel >= 0 ? tr("Frame %1 of %2 · canvas %3 × %4").arg(sel + 1).arg(gifPage_->count())
                              .arg(canvas.width).arg(canvas.height)
                        : (gifPage_->count() == 1 ? tr("1 frame") : tr("%1 frames").arg(gifPage_->count())) +
                              tr(" · canvas %1 × %2").arg(canvas.width).arg(canvas.height);
        break;
    }
    case PageId::AviExport:
        break;
    }
    statusInfo_->setText(info);
}

void MainWindow::pageChanged(int index) {
    // activeIndex_ still holds the tab being left, so it is read before it is updated.
    auto* old = qobject_cast<Page*>(pages_->widget(activeIndex_));
    activeIndex_ = index;
    // Leaving "Video" stops playback; the page knows whether a video is open.
    if (old && index != int(PageId::Video) && old == videoPage_) videoPage_->pageDeactivated();
    if (auto* p = qobject_cast<Page*>(pages_->widget(index))) p->pageActivated();
    // Opening the Images manager loads the highest selected captured frame into the editor and
    // selects it in the strip.
    if (index == int(PageId::ImagesManager) && strip_->count() > 0) {
        const int pos = strip_->highestSelected();
        state_.currentCapturedIndex = pos;
        imagesPage_->loadCapturedFrame(pos);
        strip_->view()->select(pos);
    }
}

void MainWindow::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    // Resized by the user (to a size the window did not ask for): that is the size to keep.
    if (grown_ && isVisible() && e->size() != asked_) grown_ = false;
    if (gauge_ && gauge_->isVisible()) {
        int left = 0;
        for (int i = 0; i < 3; ++i) left += panels_[std::size_t(i)]->width();
        gauge_->setGeometry(left + 3, 2, statusBar()->width() - left - 5, statusBar()->height() - 4);
    }
}

void MainWindow::closeEvent(QCloseEvent* e) {
    if (commands_->busy()) {
        // A command is pumping messages; close once it has ended.
        e->ignore();
        // The close is retried once, when the running command finishes.
        connect(commands_.get(), &CommandGuard::commandFinished, this, &QWidget::close, Qt::SingleShotConnection);
        return;
    }
    if (jobs_->busy()) {
        // Asked before anything else: the job's result would come after the question below.
        if (!quietClose_ && !prompts_.confirm(tr("%1 is still running. Cancel it and close the window?").arg(jobs_->title()))) {
            e->ignore();
            return;
        }
        jobs_->cancelAndWait();
    }
    // closed_ stops the save question from being asked again on a second close event.
    if (!closed_ && !quietClose_ && gifPage_->hasUnsavedAnimation()) {
        enum { Save, Discard, Cancel };
        const int answer = prompts_.choose(tr("Save the animation before closing?"), {tr("Save"), tr("Discard"), tr("Cancel")},
                                           Save, Cancel);
        if (answer == Save) {
            pages_->setCurrentIndex(int(PageId::GifManager));
            gifPage_->saveGif();
            // The save runs as a job, so waiting lets hasUnsavedAnimation below see its result.
            jobs_->waitForIdle();
        }
        // Cancelled, or the save did not happen (its dialog cancelled, an error shown):
        // the window stays open.
        if (answer == Cancel || (answer == Save && gifPage_->hasUnsavedAnimation())) {
            e->ignore();
            return;
        }
    }
    if (!closed_) {
        closed_ = true;
        SaveSettings();
        for (int i = 0; i < pages_->count(); ++i)
            if (auto* p = qobject_cast<Page*>(pages_->widget(i))) p->windowClosing();
        // One summary at most, however many files stay behind.
        std::vector<std::string> kept;
        // Pending frame writes finish before the workspace folder is removed.
        gifPage_->model().store().flush(); // no frame file is being written while the folder goes
        // Paths that could not be deleted are collected in kept, and the second callback beeps.
        workspace_.close([&](const std::string& path) { kept.push_back(path); }, [] { QApplication::beep(); });
        if (!kept.empty()) {
            QString text = tr("Could NOT delete ") + QString::fromStdString(kept.front());
            // Three files left behind give "Could NOT delete" with the first path and " and 2
            // other files in the workspace folder".
            if (kept.size() > 1) text += tr(" and %1 other files in the workspace folder").arg(kept.size() - 1);
            // In a quiet close the summary goes to standard error instead of a dialog.
            if (quietClose_) std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
            else prompts_.message(text);
        }
    }
    e->accept();
}

void MainWindow::CloseWithoutQuestions() {
    // quietClose_ skips the job and unsaved-animation questions and sends the deletion summary to
    // standard error.
    quietClose_ = true;
    close();
}

void MainWindow::showHelp() {
    // The help pages and their pictures are compiled into the program (docs/help).
    if (!helpWindow_) {
        InitHelpResource();
        helpWindow_ = new QTextBrowser(this);
        helpWindow_->setObjectName(QStringLiteral("HelpWindow"));
        helpWindow_->setWindowFlags(Qt::Window);
        helpWindow_->setWindowTitle(tr("Kelvora 7.0 Help"));
        helpWindow_->setAccessibleName(tr("Kelvora 7.0 Help"));
        helpWindow_->setOpenExternalLinks(true);
        helpWindow_->setSource(QUrl(QStringLiteral("qrc:/kelvora/help/index.html")));
        helpWindow_->resize(860, 680);
    }
    helpWindow_->show();
    helpWindow_->raise();
    helpWindow_->activateWindow();
}

void MainWindow::showAbout() {
    QMessageBox::about(this, tr("About Kelvora"),
                       tr("<b>Kelvora 7.0</b><p>Turns video and still pictures into looping animated "
                          "GIFs, AVI clips and numbered still images.</p>"));
}

} // namespace kv
