// The "Record" page: what to record (a rectangle drawn over the screen, a window, a whole
// screen), frames per second, the pointer, the countdown, when to stop, and where the
// frames go (the captured strip or the animation list, remembered between runs). The
// recording runs as one command on threads of its own; the window stays responsive and
// frames appear in the strip as they are recorded.
#pragma once
#include "recording/page/recording_session.h"
#include "recording/screen_source.h"
#include "recording/x11_desktop.h"
#include "shell/app_context.h"
#include "shell/page.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace kv {

class GifManagerPage;
class RegionPicker;

class RecordPage : public Page {
    Q_OBJECT
public:
    enum class Target { Rectangle, Window, Screen };
    enum class Destination { Strip, Animation };
    // The QSettings key of the destination chosen last.
    static constexpr const char* kDestinationKey = "recording/destination";
    static constexpr int kMaxCountdownSeconds = 10;
    static constexpr int kMaxStopAfterSeconds = 3600;

    // `animation` receives recordings sent to the animation list.
    RecordPage(AppContext& context, GifManagerPage* animation, QWidget* parent = nullptr);
    ~RecordPage() override;

    // The toolbar's "Record" action: shows this page (the caller puts it on the page control).
    QAction* recordAction() const { return recordAction_; }

    // Makes the sources; tests hand in one of their own (default: the session's backend).
    using SourceFactory = std::function<std::unique_ptr<ScreenSource>()>;
    void setSourceFactory(SourceFactory factory) { sourceFactory_ = std::move(factory); }

    // The commands.
    // Records what the controls say until Stop, the global key, the set time, or an error.
    void record();
    void stop();
    // Shows the rectangle overlays; the rectangle dragged becomes the one to record.
    void drawRectangle();
    // Re-reads the top-level windows (X11) into the list.
    void refreshWindows();
    // Lets the user click on the window to record (X11).
    void pickWindow();

    bool recording() const { return session_ != nullptr; }
    Target target() const;
    Destination destination() const;
    // The rectangle drawn last (device pixels), as if just drawn.
    std::optional<ScreenRegion> rectangle() const { return rectangle_; }
    void setRectangle(const ScreenRegion& region);
    // Whether the global key is grabbed during the recording (its name in keyName()).
    bool globalKeyActive() const { return globalKey_.active(); }
    static QString keyName() { return QString::fromLatin1(X11GlobalKey::kName); }

    // Lists the windows and screens as they are now.
    void pageActivated() override;
    void enablingTick() override;
    void windowClosing() override;

    // Controls, for tests.
    QRadioButton* rectangleChoice() const { return rectangleChoice_; }
    QRadioButton* windowChoice() const { return windowChoice_; }
    QRadioButton* screenChoice() const { return screenChoice_; }
    QPushButton* drawButton() const { return drawButton_; }
    QLabel* rectangleLabel() const { return rectangleLabel_; }
    QComboBox* windowList() const { return windowList_; }
    QPushButton* refreshButton() const { return refreshButton_; }
    QPushButton* pickButton() const { return pickButton_; }
    QComboBox* screenList() const { return screenList_; }
    QSpinBox* fps() const { return fps_; }
    QCheckBox* pointer() const { return pointer_; }
    QSpinBox* countdown() const { return countdown_; }
    QSpinBox* stopAfter() const { return stopAfter_; }
    QRadioButton* toStrip() const { return toStrip_; }
    QRadioButton* toAnimation() const { return toAnimation_; }
    QPushButton* recordButton() const { return recordButton_; }
    QPushButton* stopButton() const { return stopButton_; }
    QLabel* status() const { return status_; }
    RegionPicker* regionPicker() const { return picker_; }

signals:
    // A recording has ended and its frames are in their place.
    void recordingFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void fillScreens();
    void syncControls();
    std::optional<ScreenSourceOptions> sourceOptions();
    void onFrame(int index, int number, const QImage& thumbnail);
    void onDelay(int index, int delayMs);

    AppContext& ctx_;
    QPointer<GifManagerPage> animation_;
    SourceFactory sourceFactory_;
    ScreenBackend backend_;
    RegionPicker* picker_ = nullptr;
    std::optional<ScreenRegion> rectangle_;
    RecordingSession* session_ = nullptr; // the recording running now
    int firstStripPosition_ = 0;          // where the running recording's frames start
    std::vector<int> numbers_;            // its frame numbers so far
    bool recordingToAnimation_ = false;   // its destination
    X11GlobalKey globalKey_;
    std::atomic<bool> pickCancel_{false};

    QAction* recordAction_ = nullptr;
    QButtonGroup* targets_ = nullptr;
    QRadioButton *rectangleChoice_ = nullptr, *windowChoice_ = nullptr, *screenChoice_ = nullptr;
    QPushButton* drawButton_ = nullptr;
    QLabel* rectangleLabel_ = nullptr;
    QComboBox* windowList_ = nullptr;
    QPushButton *refreshButton_ = nullptr, *pickButton_ = nullptr;
    QComboBox* screenList_ = nullptr;
    QSpinBox *fps_ = nullptr, *countdown_ = nullptr, *stopAfter_ = nullptr;
    QCheckBox* pointer_ = nullptr;
    QRadioButton *toStrip_ = nullptr, *toAnimation_ = nullptr;
    QPushButton *recordButton_ = nullptr, *stopButton_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* keyHint_ = nullptr;
};

} // namespace kv
