// TForm1: the main window. It assembles the captured-frames strip, the four pages, the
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
class QLineEdit;
class QTabWidget;

namespace kv {

class Workspace;
class TImageIO;
class TPage;
class VideoPage;
class ImagesManagerPage;
class GifManagerPage;

class TForm1 : public QMainWindow, public WindowServices, public ProgressGauge {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 800;
    static constexpr int kMinHeight = 500;

    // The window works on `workspace` (already opened) and asks its questions through `prompts`.
    TForm1(Workspace& workspace, UserPrompts& prompts, QWidget* parent = nullptr);
    ~TForm1() override;

    AppContext& Context() { return *ctx_; }
    SessionState& State() { return state_; }
    CommandGuard& Commands() { return *commands_; }
    CapturedStrip& Strip() { return *strip_; }
    QTabWidget* Pages() const { return pages_; }
    VideoPage* Video() const { return videoPage_; }
    ImagesManagerPage* ImagesManager() const { return imagesPage_; }
    GifManagerPage* GifManager() const { return gifPage_; }
    QPushButton* RemoveButton() const { return btRemove_; }
    QPushButton* ClearButton() const { return btClear_; }
    QPushButton* SaveButton() const { return btSave_; }
    QProgressBar* Gauge() const { return gauge_; }
    QLabel* StatusPanel(int i) const { return panels_[std::size_t(i)]; }
    // Runs one tick of the enabling timer now.
    void EnablingTick();

    // WindowServices
    PageId ActivePage() const override;
    void GrowWindow(int width, int height) override;
    int WindowWidth() const override { return width(); }
    int WindowHeight() const override { return height(); }
    void SetStatusText(int panel, const QString& text) override;
    void SetStatusWidth(int panel, int width) override;

    // ProgressGauge
    void ShowGauge(int maximum) override;
    void SetGaugeProgress(int value) override;
    void HideGauge() override;

protected:
    void closeEvent(QCloseEvent* e) override;
public:
    // Closing asked for by a signal: nothing may wait for the user, so what could not be
    // deleted goes to stderr instead of a message box.
    void CloseWithoutQuestions();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void BuildLeftColumn(QWidget* column);
    void BuildStatusBar();
    void PageChanged(int index);
    void HelpClick();
    void AboutClick();

    Workspace& workspace_;
    UserPrompts& prompts_;
    SessionState state_;
    std::unique_ptr<TImageIO> workImage_;
    std::unique_ptr<CommandGuard> commands_;
    CapturedStrip* strip_ = nullptr;
    std::unique_ptr<AppContext> ctx_;

    QTabWidget* pages_ = nullptr;
    VideoPage* videoPage_ = nullptr;
    ImagesManagerPage* imagesPage_ = nullptr;
    GifManagerPage* gifPage_ = nullptr;
    TPage* aviPage_ = nullptr;
    int activeIndex_ = 0;

    QPushButton *btRemove_ = nullptr, *btClear_ = nullptr, *btSave_ = nullptr;
    QComboBox* saveFormat_ = nullptr;
    QLineEdit* fileName_ = nullptr;
    std::array<QLabel*, 4> panels_{};
    QProgressBar* gauge_ = nullptr;
    QTimer enablingTimer_;
    bool closed_ = false;
    bool quietClose_ = false;
};

} // namespace kv
