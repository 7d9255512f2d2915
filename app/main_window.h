// MainWindow: the main window. It assembles the menu bar, the captured-frames strip, the
// four pages and the status bar with its progress gauge; the pages hold the commands.
#pragma once
#include "shell/app_context.h"
#include "shell/captured_strip.h"
#include "shell/command_guard.h"
#include "shell/session_state.h"
#include "shell/user_prompts.h"

#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <array>
#include <memory>

class QComboBox;
class QUndoStack;
class QLineEdit;
class QTabWidget;
class QTextBrowser;

namespace kv {

class Workspace;
class JobRunner;
class PictureLoader;
class Page;
class AviExportPage;
class MainActions;
class EmptyHint;
class VideoPage;
class ImagesManagerPage;
class GifManagerPage;

class MainWindow : public QMainWindow, public WindowServices, public ProgressGauge {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 800;
    static constexpr int kMinHeight = 500;

    // The window works on `workspace` (already opened) and asks its questions through `prompts`.
    MainWindow(Workspace& workspace, UserPrompts& prompts, QWidget* parent = nullptr);
    ~MainWindow() override;

    AppContext& context() { return *ctx_; }
    SessionState& state() { return state_; }
    CommandGuard& commands() { return *commands_; }
    JobRunner& jobs() { return *jobs_; }
    QUndoStack* undoStack() const { return undo_; }
    CapturedStrip& strip() { return *strip_; }
    QTabWidget* pages() const { return pages_; }
    VideoPage* video() const { return videoPage_; }
    ImagesManagerPage* imagesManager() const { return imagesPage_; }
    GifManagerPage* gifManager() const { return gifPage_; }
    AviExportPage* aviExport() const { return aviPage_; }
    MainActions& menus() const { return *actions_; }
    QPushButton* removeButton() const { return removeButton_; }
    QPushButton* clearButton() const { return clearButton_; }
    QPushButton* saveButton() const { return saveButton_; }
    QComboBox* stripSaveFormat() const { return saveFormat_; }
    QLineEdit* stripFileName() const { return fileName_; }
    QProgressBar* gauge() const { return gauge_; }
    QLabel* statusPanel(int i) const { return panels_[std::size_t(i)]; }
    // Start-up, once the window shows: when the workspace holds captured frames of a run
    // that ended abnormally (opened with Workspace::Leftovers::Keep), asks whether to
    // restore them into the strip in their order; otherwise, or on No, clears the folder.
    void OfferLeftoverFrames();

    // Recomputes which commands are enabled; runs on every change that can alter it
    // (selection, counts, a command or job ending, the page shown).
    void enablingTick();
    // The size the window opens at: most of the screen, at least 800 x 500.
    QSize StartSize() const;
    // Remembered between runs (QSettings): size and position, recent files, the last
    // folder and the volume. Only the program asks for it; tests start from defaults.
    void RestoreSettings();
    // Opens files as the command line and a drop do: a video on "Video", pictures and
    // GIFs into the animation on "GIF manager".
    void openFiles(const QStringList& paths);
    // File > Save GIF: says so when the list is empty, else shows the page and saves.
    void saveGifFromMenu();

    // WindowServices
    PageId activePage() const override;
    void growWindow(int width, int height) override;
    void shrinkToBase() override;
    // The largest size the window may take: the screen's available area less its frame.
    QSize ScreenRoom() const;
    int windowWidth() const override { return width(); }
    int windowHeight() const override { return height(); }
    void setStatusText(int panel, const QString& text) override;
    void setStatusWidth(int panel, int width) override;

    // ProgressGauge
    void showGauge(int maximum) override;
    void setGaugeProgress(int value) override;
    void hideGauge() override;

    // Closing asked for by a signal: nothing may wait for the user, so what could not be
    // deleted goes to stderr instead of a message box.
    void CloseWithoutQuestions();
    void showHelp();
    QTextBrowser* HelpWindow() const { return helpWindow_; }
    void showAbout();
    // The status bar's words about the page shown ("Frame 2 of 5 · 320 × 240 · 100 %").
    QLabel* statusInfo() const { return statusInfo_; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void buildLeftColumn(QWidget* column);
    void buildStatusBar();
    void pageChanged(int index);
    void SaveSettings();
    void showStatusInfo();

    Workspace& workspace_;
    UserPrompts& prompts_;
    SessionState state_;
    std::unique_ptr<PictureLoader> workImage_;
    std::unique_ptr<CommandGuard> commands_;
    std::unique_ptr<JobRunner> jobs_;
    std::unique_ptr<QObject> refreshContext_; // receives what makes the commands' state change
    QUndoStack* undo_ = nullptr;
    CapturedStrip* strip_ = nullptr;
    std::unique_ptr<AppContext> ctx_;

    QTabWidget* pages_ = nullptr;
    VideoPage* videoPage_ = nullptr;
    ImagesManagerPage* imagesPage_ = nullptr;
    GifManagerPage* gifPage_ = nullptr;
    AviExportPage* aviPage_ = nullptr;
    MainActions* actions_ = nullptr;
    int activeIndex_ = 0;

    QPushButton *removeButton_ = nullptr, *clearButton_ = nullptr, *saveButton_ = nullptr;
    QComboBox* saveFormat_ = nullptr;
    QLineEdit* fileName_ = nullptr;
    std::array<QLabel*, 4> panels_{};
    QProgressBar* gauge_ = nullptr;
    QLabel* statusInfo_ = nullptr;
    EmptyHint *videoHint_ = nullptr, *stripHint_ = nullptr, *editorHint_ = nullptr, *gifHint_ = nullptr;
    bool remembers_ = false; // settings are saved on close
    int volume_ = -1;         // the volume the user chose last, -1 before any
    QSize baseSize_;          // the size before a video grew the window
    QSize asked_;             // the size growWindow or shrinkToBase asked for last
    bool grown_ = false;
    bool destroying_ = false;
    QTextBrowser* helpWindow_ = nullptr; // help shown by the program itself
    bool closed_ = false;
    bool quietClose_ = false;
};

} // namespace kv
