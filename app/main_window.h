// MainWindow: the main window. It assembles the captured-frames strip, the four pages, the
// status bar with its progress gauge and the enabling timer; the pages hold the commands.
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

    // Runs one tick of the enabling timer now.
    void enablingTick();

    // WindowServices
    PageId activePage() const override;
    void growWindow(int width, int height) override;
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

protected:
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
public:
    // Closing asked for by a signal: nothing may wait for the user, so what could not be
    // deleted goes to stderr instead of a message box.
    void CloseWithoutQuestions();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void buildLeftColumn(QWidget* column);
    void buildStatusBar();
    void pageChanged(int index);
public:
    void showHelp();
    QTextBrowser* HelpWindow() const { return helpWindow_; }

private:
    void showAbout();

    Workspace& workspace_;
    UserPrompts& prompts_;
    SessionState state_;
    std::unique_ptr<PictureLoader> workImage_;
    std::unique_ptr<CommandGuard> commands_;
    std::unique_ptr<JobRunner> jobs_;
    QUndoStack* undo_ = nullptr;
    CapturedStrip* strip_ = nullptr;
    std::unique_ptr<AppContext> ctx_;

    QTabWidget* pages_ = nullptr;
    VideoPage* videoPage_ = nullptr;
    ImagesManagerPage* imagesPage_ = nullptr;
    GifManagerPage* gifPage_ = nullptr;
    Page* aviPage_ = nullptr;
    int activeIndex_ = 0;

    QPushButton *removeButton_ = nullptr, *clearButton_ = nullptr, *saveButton_ = nullptr;
    QComboBox* saveFormat_ = nullptr;
    QLineEdit* fileName_ = nullptr;
    std::array<QLabel*, 4> panels_{};
    QProgressBar* gauge_ = nullptr;
    QTimer enablingTimer_;
    QTextBrowser* helpWindow_ = nullptr; // help shown by the program itself
    bool closed_ = false;
    bool quietClose_ = false;
};

} // namespace kv
