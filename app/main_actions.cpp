// The menu bar: File, Edit, View, Frames, Animation and Help, made of the commands the
// pages hold. Keys are the desktop's usual ones; every tool tip names the key.
#include "app/main_actions.h"

#include "shell/clipboard_file.h"

#include "app/command_line.h"
#include "app/main_window.h"

#include "composer/page/avi_export_page.h"
#include "composer/page/gif_manager_page.h"
#include "editing/page/images_manager_page.h"
#include "shell/captured_strip.h"
#include "shell/command_action.h"
#include "shell/job_runner.h"
#include "timeline/page/timeline_commands.h"
#include "transitions/page/transition_group.h"
#include "video/page/video_page.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QUndoStack>

namespace kv {

namespace {

// Shows `page` before the command runs, so its result and questions are seen in place.
void ShowPageFirst(QAction* a, QTabWidget* pages, PageId page) {
    // Callers connect this before CommandAction::bind. Qt calls slots in connection order, so the
    // page is switched before the command itself runs on the same trigger.
    QObject::connect(a, &QAction::triggered, pages, [pages, page] { pages->setCurrentIndex(int(page)); });
}

} // namespace

MainActions::MainActions(MainWindow& window) : QObject(&window), window_(window) {
    // The timeline commands are made before any menu because buildFile and buildAnimation adopt
    // their actions. The timeline also needs the GIF manager and images manager pages to exist
    // already.
    timeline_ = new TimelineCommands(window_.context(), *window_.gifManager(), *window_.imagesManager(), this);
    connect(timeline_, &TimelineCommands::commandStarting, this,
            [this] { window_.pages()->setCurrentIndex(int(PageId::GifManager)); });
    buildFile();
    buildEdit();
    buildView();
    buildFrames();
    buildAnimation();
    buildHelp();
    // This runs only after all six menus are built, so every action collected by make and adopt
    // gets its key named. Undo and redo repeat it whenever their text changes.
    for (QAction* a : actions_) NameShortcutInToolTip(a);
}

// The window owns the action. It is added both to the menu and to the window, and it takes a
// shortcut only when the key is not empty. Each action made here is recorded in actions_ for
// action() and actions().
QAction* MainActions::make(QMenu* menu, const char* name, const QString& text, const QKeySequence& key) {
    auto* a = new QAction(text, &window_);
    a->setObjectName(QLatin1String(name));
    if (!key.isEmpty()) a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    menu->addAction(a);
    window_.addAction(a); // keys work while the menu bar is hidden too
    actions_ << a;
    return a;
}

// Unlike make, this leaves the parent, text, object name and shortcut the action was given where
// it was made.
void MainActions::adopt(QMenu* menu, QAction* a) {
    a->setShortcutContext(Qt::WindowShortcut);
    menu->addAction(a);
    window_.addAction(a);
    actions_ << a;
}

// A linear search over actions_ that returns the first action whose object name matches. Actions
// added straight to a menu (such as the copy action) are not found.
QAction* MainActions::action(const QString& name) const {
    for (QAction* a : actions_)
        if (a->objectName() == name) return a;
    return nullptr;
}

void MainActions::buildFile() {
    QMenu* m = window_.menuBar()->addMenu(tr("&File"));
    QTabWidget* pages = window_.pages();
    JobRunner* jobs = &window_.jobs();
    VideoPage* video = window_.video();
    GifManagerPage* gif = window_.gifManager();

    QAction* open = make(m, "actionOpen", tr("&Open video..."), QKeySequence::Open);
    open->setIcon(QIcon::fromTheme(QStringLiteral("document-open"), video->openButton()->icon()));
    ShowPageFirst(open, pages, PageId::Video);
    // WhileJob::Blocked keeps the menu item and the page button disabled together while a job
    // runs.
    CommandAction::bind(open, video->openButton(), jobs, WhileJob::Blocked);

    recentMenu_ = m->addMenu(tr("Open &recent"));
    recentMenu_->setObjectName(QStringLiteral("recentMenu"));
    connect(recentMenu_, &QMenu::aboutToShow, this, &MainActions::fillRecentMenu);
    // Recent entries open files directly rather than through a bound button, so the whole submenu
    // is disabled while a job runs.
    connect(jobs, &JobRunner::busyChanged, recentMenu_, [this](bool busy) { recentMenu_->setEnabled(!busy); });

    // The lambda captures the locals by reference, so it is only valid inside buildFile. Its icon
    // comes from the page button it is bound to.
    auto gifButton = [&](const char* name, const QString& text, GifManagerPage::Button b, const QKeySequence& key = {}) {
        QAction* a = make(m, name, text, key);
        a->setIcon(gif->buttonAt(b)->icon());
        ShowPageFirst(a, pages, PageId::GifManager);
        CommandAction::bind(a, gif->buttonAt(b), jobs, WhileJob::Blocked);
        return a;
    };
    gifButton("actionImportGif", tr("&Import GIF..."), GifManagerPage::ImportGifButton, QKeySequence(Qt::CTRL | Qt::Key_I));
    gifButton("actionAddImage", tr("Add &image..."), GifManagerPage::AddImageButton);
    gifButton("actionAddSequence", tr("Add an image se&quence..."), GifManagerPage::AddSequenceButton);
    m->addSeparator();
    // Projects: the animation list with its frames, delays, offsets and canvas, to go on later.
    for (QAction* a : {timeline_->openProjectAction(), timeline_->saveProjectAction()}) adopt(m, a);
    m->addSeparator();

    // Save GIF says so when the list is empty rather than being greyed out.
    QAction* save = make(m, "actionSaveGif", tr("&Save GIF..."), QKeySequence::Save);
    save->setIcon(gif->buttonAt(GifManagerPage::SaveGifButton)->icon());
    connect(save, &QAction::triggered, &window_, &MainWindow::saveGifFromMenu);
    CommandAction::block(save, *jobs);
    gifButton("actionSaveImages", tr("&Export as separate images..."), GifManagerPage::SaveImagesButton,
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    gifButton("actionExportAvi", tr("Export animation as &AVI..."), GifManagerPage::AviExportButton);
    // WebP, APNG, MP4, WebM, MKV or GIF with their options; the file saved last can then be
    // copied to the clipboard as a file, to paste into a chat or an upload.
    QAction* saveAs = make(m, "actionSaveAnimationAs", tr("Save animation a&s..."));
    auto* copy = new CopyFileAction(window_.commands(), &window_);
    // Only a non-empty path from saveAnimationAs replaces the file to copy. An empty result leaves
    // the previously saved file in place.
    connect(saveAs, &QAction::triggered, &window_, [this, gif, copy] {
        const QString saved = gif->saveAnimationAs();
        if (!saved.isEmpty()) copy->setFile(saved);
    });
    CommandAction::block(saveAs, *jobs);
    // The copy action goes into the menu and window directly, not through make. It is therefore
    // not in actions_, and its tool tip is not given the key.
    m->addAction(copy);
    window_.addAction(copy);
    QAction* folderAvi = make(m, "actionFolderAvi", tr("Make AVI from the &folder's pictures..."));
    ShowPageFirst(folderAvi, pages, PageId::AviExport);
    CommandAction::bind(folderAvi, window_.aviExport()->saveButton(), jobs, WhileJob::Blocked);
    QAction* saveCaptured = make(m, "actionSaveCaptured", tr("Save &captured frames"));
    CommandAction::bind(saveCaptured, window_.saveButton(), jobs, WhileJob::Blocked);
    m->addSeparator();
    QAction* quit = make(m, "actionQuit", tr("&Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setMenuRole(QAction::QuitRole);
    quit->setIcon(QIcon::fromTheme(QStringLiteral("application-exit")));
    // Quitting goes through the window's close, so closeEvent still asks about running jobs and
    // unsaved animation and removes the workspace.
    connect(quit, &QAction::triggered, &window_, &QWidget::close);
}

void MainActions::buildEdit() {
    QMenu* m = window_.menuBar()->addMenu(tr("&Edit"));
    JobRunner& jobs = window_.jobs();
    QUndoStack* undo = window_.undoStack();
    // "Undo Delete 3 frames": the stack names the change it would take back.
    QAction* u = undo->createUndoAction(&window_, tr("&Undo"));
    u->setObjectName(QStringLiteral("actionUndo"));
    u->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z)});
    u->setIcon(QIcon::fromTheme(QStringLiteral("edit-undo")));
    QAction* r = undo->createRedoAction(&window_, tr("&Redo"));
    r->setObjectName(QStringLiteral("actionRedo"));
    r->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    r->setIcon(QIcon::fromTheme(QStringLiteral("edit-redo")));
    // These actions are made by the stack, not by make, so they repeat make's steps by hand:
    // window shortcut context, menu, window and actions_.
    for (QAction* a : {u, r}) {
        a->setShortcutContext(Qt::WindowShortcut);
        m->addAction(a);
        window_.addAction(a);
        actions_ << a;
        CommandAction::block(a, jobs);
        // The tool tip follows the text the stack gives ("Undo Delete 3 frames (Ctrl+Z)").
        connect(a, &QAction::changed, this, [a] { NameShortcutInToolTip(a); });
    }
    m->addSeparator();

    QAction* del = make(m, "actionDelete", tr("&Delete"), QKeySequence::Delete);
    del->setIcon(QIcon::fromTheme(QStringLiteral("edit-delete")));
    connect(del, &QAction::triggered, this, &MainActions::deleteFocused);
    CommandAction::block(del, jobs);
    // Select all is not blocked during jobs; it only acts on the focused widget.
    QAction* all = make(m, "actionSelectAll", tr("Select &all"), QKeySequence::SelectAll);
    connect(all, &QAction::triggered, this, &MainActions::selectAllFocused);
    m->addSeparator();

    QAction* remove = make(m, "actionRemoveCaptured", tr("&Remove selected captured frame"));
    CommandAction::bind(remove, window_.removeButton(), &jobs, WhileJob::Blocked);
    QAction* clear = make(m, "actionClearCaptured", tr("C&lear captured frames"));
    CommandAction::bind(clear, window_.clearButton(), &jobs, WhileJob::Blocked);
    m->addSeparator();

    ImagesManagerPage* images = window_.imagesManager();
    QTabWidget* pages = window_.pages();
    // Each edit command first shows the Images manager page, then presses its bound button. The
    // command is blocked while a job runs.
    auto edit = [&](const char* name, const QString& text, QPushButton* button, const QKeySequence& key = {}) {
        QAction* a = make(m, name, text, key);
        ShowPageFirst(a, pages, PageId::ImagesManager);
        CommandAction::bind(a, button, &jobs, WhileJob::Blocked);
    };
    edit("actionApply", tr("A&pply the edit"), images->applyButton(), QKeySequence(Qt::CTRL | Qt::Key_Return));
    edit("actionApplyAll", tr("Apply the edit to all &frames"), images->applyAllButton(),
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Return));
    edit("actionDropPreview", tr("Dro&p the preview"), images->undoButton());
}

void MainActions::buildView() {
    QMenu* m = window_.menuBar()->addMenu(tr("&View"));
    QTabWidget* pages = window_.pages();
    const char* names[] = {"actionShowVideo", "actionShowImages", "actionShowGif", "actionShowAvi"};
    // At most four View entries are made, with keys Alt+1 to Alt+4; for example, i = 2 gives Alt+3
    // for the GIF manager tab. Any fifth tab, such as Record, gets no View entry.
    for (int i = 0; i < pages->count() && i < 4; ++i) {
        // The tab's caption, as the program has always named its pages.
        QAction* a = make(m, names[i], pages->tabText(i), QKeySequence(Qt::ALT | Qt::Key(Qt::Key_1 + i)));
        a->setCheckable(true);
        a->setChecked(i == pages->currentIndex());
        connect(a, &QAction::triggered, pages, [pages, i] { pages->setCurrentIndex(i); });
        // Following currentChanged keeps the check mark right when a tab is clicked directly
        // instead of chosen from the menu.
        connect(pages, &QTabWidget::currentChanged, a, [a, i](int index) { a->setChecked(index == i); });
    }
}

void MainActions::buildFrames() {
    QMenu* m = window_.menuBar()->addMenu(tr("F&rames"));
    VideoPage* video = window_.video();
    QTabWidget* pages = window_.pages();
    JobRunner* jobs = &window_.jobs();
    QList<CommandAction*> videoKeys;
    // Every bound video command is collected in videoKeys so the page gate below can switch all of
    // them at once.
    auto bound = [&](const char* name, const QString& text, QAbstractButton* button, const QKeySequence& key,
                     WhileJob rule) {
        QAction* a = make(m, name, text, key);
        if (!button->icon().isNull()) a->setIcon(button->icon());
        videoKeys << CommandAction::bind(a, button, jobs, rule);
        return a;
    };
    // With no button to follow, the command is bound with nullptr and calls the VideoPage slot
    // directly. It stays allowed while a job runs.
    auto plain = [&](const char* name, const QString& text, const QKeySequence& key, void (VideoPage::*slot)()) {
        QAction* a = make(m, name, text, key);
        connect(a, &QAction::triggered, video, slot);
        videoKeys << CommandAction::bind(a, nullptr, jobs, WhileJob::Allowed);
        return a;
    };
    plain("actionPlayPause", tr("Play or &pause"), QKeySequence(Qt::Key_Space), &VideoPage::PlayOrPause);
    bound("actionPlay", tr("&Play"), video->playButton(), {}, WhileJob::Allowed);
    bound("actionPause", tr("P&ause"), video->pauseButton(), {}, WhileJob::Allowed);
    bound("actionStop", tr("&Stop"), video->stopButton(), {}, WhileJob::Allowed);
    m->addSeparator();
    bound("actionStepForward", tr("Step &forward"), video->stepButton(), QKeySequence(Qt::Key_Right), WhileJob::Allowed);
    bound("actionStepBack", tr("Step &back"), video->StepBackButton(), QKeySequence(Qt::Key_Left), WhileJob::Allowed);
    plain("actionFirstFrame", tr("F&irst frame"), QKeySequence(Qt::Key_Home), &VideoPage::FirstFrame);
    plain("actionLastFrame", tr("&Last frame"), QKeySequence(Qt::Key_End), &VideoPage::LastFrame);
    bound("actionGotoFrame", tr("&Go to the frame number"), video->gotoButton(), QKeySequence(Qt::CTRL | Qt::Key_G),
          WhileJob::Allowed);
    m->addSeparator();
    bound("actionCapture", tr("&Capture"), video->captureButton(), QKeySequence(Qt::CTRL | Qt::Key_K),
          WhileJob::Blocked);
    // The keys act on the video while its page is the one shown.
    auto gate = [videoKeys](int index) {
        for (CommandAction* c : videoKeys) c->setGate(index == int(PageId::Video));
    };
    connect(pages, &QTabWidget::currentChanged, this, gate);
    gate(pages->currentIndex());
}

void MainActions::buildAnimation() {
    QMenu* m = window_.menuBar()->addMenu(tr("&Animation"));
    GifManagerPage* gif = window_.gifManager();
    QTabWidget* pages = window_.pages();
    JobRunner* jobs = &window_.jobs();
    auto bound = [&](const char* name, const QString& text, QAbstractButton* button, const QKeySequence& key = {}) {
        QAction* a = make(m, name, text, key);
        if (!button->icon().isNull()) a->setIcon(button->icon());
        ShowPageFirst(a, pages, PageId::GifManager);
        CommandAction::bind(a, button, jobs, WhileJob::Blocked);
        return a;
    };
    using B = GifManagerPage;
    bound("actionLoadCaptured", tr("&Load the captured frames"), gif->buttonAt(B::LoadCapturedButton),
          QKeySequence(Qt::CTRL | Qt::Key_L));
    bound("actionImportAsShown", tr("Import GIF as &shown..."), gif->importAsShownButton());
    bound("actionAddEmpty", tr("Add an &empty frame"), gif->buttonAt(B::AddEmptyButton));
    bound("actionDuplicate", tr("D&uplicate the frame"), gif->buttonAt(B::DuplicateButton), QKeySequence(Qt::CTRL | Qt::Key_D));
    bound("actionPaste", tr("&Paste a picture after the frame"), gif->buttonAt(B::PasteButton), QKeySequence::Paste);
    m->addSeparator();
    bound("actionMoveUp", tr("Move the frame &up"), gif->buttonAt(B::MoveUpButton), QKeySequence(Qt::CTRL | Qt::Key_Up));
    bound("actionMoveDown", tr("Move the frame &down"), gif->buttonAt(B::MoveDownButton),
          QKeySequence(Qt::CTRL | Qt::Key_Down));
    bound("actionRemoveFrame", tr("&Remove the frame"), gif->buttonAt(B::RemoveCurrentButton));
    bound("actionRemoveAll", tr("Remove &all frames"), gif->buttonAt(B::RemoveAllButton));
    m->addSeparator();
    // The timeline's operations on the selected frames (every frame when none is selected).
    for (QAction* a : timeline_->frameActions()) {
        if (!a) {
            m->addSeparator();
            continue;
        }
        adopt(m, a);
    }
    // The list's context menu starts with moving the selected frames.
    QMenu* context = timeline_->contextMenu();
    // value(0) gives nullptr for an empty context menu, and insertAction with nullptr appends.
    // Either way the menu starts with Move up, Move down and a separator, followed by the previous
    // first item.
    QAction* first = context->actions().value(0);
    // Both actions were made earlier in this function by bound, so the lookup finds them.
    context->insertAction(first, action(QStringLiteral("actionMoveUp")));
    context->insertAction(first, action(QStringLiteral("actionMoveDown")));
    context->insertSeparator(first);
    m->addSeparator();
    // The transition entries exist only when a transition group is found on the GIF manager page.
    // The sample entry stays usable during a job.
    if (TransitionGroupControls* t = FindTransitionGroup(*gif)) {
        bound("actionAddTransition", tr("Add a &transition"), t->addButton(), QKeySequence(Qt::CTRL | Qt::Key_T));
        QAction* sample = make(m, "actionSample", tr("Transition sa&mple..."));
        CommandAction::bind(sample, t->sampleButton(), jobs, WhileJob::Allowed);
    }
}

void MainActions::buildHelp() {
    QMenu* m = window_.menuBar()->addMenu(tr("&Help"));
    QAction* help = make(m, "actionHelp", tr("Kelvora &help"), QKeySequence::HelpContents);
    help->setIcon(QIcon::fromTheme(QStringLiteral("help-contents")));
    connect(help, &QAction::triggered, &window_, &MainWindow::showHelp);
    QAction* about = make(m, "actionAbout", tr("&About Kelvora"));
    about->setMenuRole(QAction::AboutRole);
    about->setIcon(QIcon::fromTheme(QStringLiteral("help-about")));
    connect(about, &QAction::triggered, &window_, &MainWindow::showAbout);
}

// The strip takes precedence when it has focus. Otherwise the GIF list is used when it has focus
// or its page is shown, and the strip's selection is the last resort. On the GIF page with three
// rows selected, timeline_->remove() runs; with one row selected, removeCurrent runs. A focused
// strip with nothing selected deletes nothing.
void MainActions::deleteFocused() {
    QWidget* focus = QApplication::focusWidget();
    CapturedStrip& strip = window_.strip();
    GifManagerPage* gif = window_.gifManager();
    if (focus == strip.view()) {
        if (strip.view()->selectedPosition() >= 0) strip.remove();
    } else if (focus == gif->frameList() || window_.pages()->currentIndex() == int(PageId::GifManager)) {
        if (gif->selectedRows().size() > 1)
            timeline_->remove(); // several frames: one question, one undo step
        else if (gif->selectedIndex() >= 0)
            gif->removeCurrent();
    } else if (strip.view()->selectedPosition() >= 0) {
        strip.remove();
    }
}

void MainActions::selectAllFocused() {
    // Fields, lists and text views select their own contents.
    if (QWidget* focus = QApplication::focusWidget()) QMetaObject::invokeMethod(focus, "selectAll");
}

void MainActions::setRecentFiles(const QStringList& files) {
    // The list is cut to kRecentCount entries and listeners are told, even when nothing changed.
    recent_ = files.mid(0, kRecentCount);
    emit recentFilesChanged();
}

void MainActions::addRecentFile(const QString& path) {
    // The absolute path makes one file named two ways count once. removeAll followed by prepend
    // moves an existing entry to the top, and with eight entries a new ninth pushes the oldest out
    // through setRecentFiles.
    const QString full = QFileInfo(path).absoluteFilePath();
    recent_.removeAll(full);
    recent_.prepend(full);
    setRecentFiles(recent_);
}

void MainActions::fillRecentMenu() {
    // The menu is rebuilt each time it opens. Files that no longer exist are hidden but stay in
    // recent_, and the numbers count only shown entries, so the mnemonics run &1, &2 and so on.
    recentMenu_->clear();
    int n = 0;
    for (const QString& path : recent_) {
        if (!QFileInfo::exists(path)) continue;
        ++n;
        QAction* a = recentMenu_->addAction(QStringLiteral("&%1 %2").arg(n).arg(QFileInfo(path).fileName()));
        a->setToolTip(path);
        // A recent file opens through openFiles, which sorts it into the video or the animation
        // frames.
        connect(a, &QAction::triggered, &window_, [this, path] { window_.openFiles({path}); });
    }
    if (n == 0) recentMenu_->addAction(tr("No recent files"))->setEnabled(false);
    recentMenu_->addSeparator();
    connect(recentMenu_->addAction(tr("&Clear the list")), &QAction::triggered, this, [this] { setRecentFiles({}); });
}

} // namespace kv
