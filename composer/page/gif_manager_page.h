// The "GIF manager" page: the animation frame list, its global parameters, the
// transition effect group and the preview, with the list's commands, Save GIF and
// Import GIF.
#pragma once
#include "composer/animation_manifest.h"
#include "composer/animation_model.h"
#include "composer/composition.h"
#include "composer/page/color_swatch.h"
#include "composer/page/picture_preview.h"

#include "shell/app_context.h"
#include "shell/page.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSpinBox;
class QToolButton;

namespace kv {

struct FramePlan;
class AddSequenceDialog;
class GifOptimizeControls;

class GifManagerPage : public Page {
    Q_OBJECT
public:
    // Largest global width and height; larger pictures set the global size to this.
    static constexpr int kMaxGlobalSize = kMaxCanvasSize;
    // Largest offset either way.
    static constexpr int kMaxOffset = 999;

    GifManagerPage(AppContext& context, QWidget* parent = nullptr);
    ~GifManagerPage() override;
    void enablingTick() override;

    // The animation the page shows and edits; what the transition generator and the
    // exports use.
    AnimationModel& list() { return model_; }
    const AnimationModel& list() const { return model_; }
    AnimationModel& model() { return model_; }
    int count() const { return model_.count(); }
    FrameEntry entry(int i) const { return model_.entry(i); }
    // Runs `change` on the animation and puts it on the undo stack as `text` ("Delete 3
    // frames"), when it changed anything; also when `change` raises (what it did before
    // stays, and can be undone).
    void changeAnimation(const QString& text, const std::function<void()>& change);
    // Puts the change from `before` to the animation as it is now on the undo stack.
    void recordChange(const QString& text, const AnimationSnapshot& before, int mergeId = -1);
    // The selected (marked) row, -1 when none.
    int selectedIndex() const;
    // Selects row p without running the row's click handler.
    void selectRow(int p);
    // The selected rows, in order (the list takes many: Shift and Ctrl with a click).
    std::vector<int> selectedRows() const;
    // Selects `rows` (the first becomes the current row) and renders it.
    void selectRows(const std::vector<int>& rows);
    // Carries out a plan of timeline/timed_frames.h on the entries as one undo step named
    // `text`, then selects the rows the plan names. Inside a command of the caller's.
    void applyPlan(const QString& text, const FramePlan& plan);
    // The selected entries put before row `before` (a drag and drop inside the list).
    void moveSelectedTo(int before);
    // The delay of `rows` (every entry when empty), as an undo step: in-place editing.
    void setDelayOf(const std::vector<int>& rows, int delayMs);
    // Global width, height, background colour and Stretch as the controls hold them.
    CanvasParams canvasParams() const;
    void setGlobalSize(int width, int height); // raises no render
    // Composes entry i onto `canvas` as the preview does (with `stretch` in place of the
    // check box). False when its frame file is missing.
    bool composeEntryOnCanvas(int i, Raster& canvas, bool stretch) const;
    // Renders the selected frame into the preview (and grows the window to fit).
    void renderSelected();

    // The list with its canvas and delay, as the workspace's note keeps it.
    AnimationManifest manifest() const;
    // Whether a command or job is running (commands that change the list wait).
    bool busy() const;
    // Rewrites the workspace's note of the list when the list, canvas or delay changed
    // since it was written last (runs after every command and every change of a field).
    // An empty list has no note.
    void recordList();
    // Whether the list holds frames that Save GIF has not written as they are now.
    bool hasUnsavedAnimation() const;
    // Start-up after an abnormal end: the list of the note, with the entries whose frame
    // files exist, its canvas and delay.
    void restoreAnimation(const AnimationManifest& manifest);

    // Controls, for the other parts of the page and for tests.
    QListWidget* frameList() const { return frameList_; }
    QGroupBox* transitionGroup() const { return transitionGroup_; }
    QSpinBox* canvasWidth() const { return canvasWidth_; }
    QSpinBox* canvasHeight() const { return canvasHeight_; }
    QSpinBox* offsetX() const { return offsetX_; }
    QSpinBox* offsetY() const { return offsetY_; }
    ColorSwatch* backgroundSwatch() const { return backgroundSwatch_; }
    QToolButton* pipetteButton() const { return pipette_; }
    QLineEdit* delayField() const { return delayField_; }
    QCheckBox* stretchCheck() const { return stretchCheck_; }
    QRadioButton* forward() const { return forward_; }
    QRadioButton* backward() const { return backward_; }
    QLabel* frameWidthLabel() const { return frameWidth_; }
    QLabel* frameHeightLabel() const { return frameHeight_; }
    PicturePreview* preview() const { return preview_; }
    AddSequenceDialog* sequenceDialog() const { return sequenceDialog_; }
    QComboBox* saveImagesFormat() const { return saveFormat_; }
    GifOptimizeControls* optimizeControls() const { return optimizeControls_; }
    QToolButton* importAsShownButton() const { return importAsShown_; }

    enum Button {
        LoadCapturedButton, ImportGifButton, SaveGifButton, DuplicateButton, PasteButton, MoveUpButton, MoveDownButton, AddImageButton,
        AddSequenceButton, AddEmptyButton, RemoveCurrentButton, RemoveAllButton, AviExportButton, SaveImagesButton, kButtonCount
    };
    QToolButton* buttonAt(Button b) const { return buttons_[b]; }

    // Worker threads of Save GIF (0: one per core).
    void setSaveThreads(int threads) { saveThreads_ = threads; }
    // The name last chosen in the Import GIF dialog.
    QString lastImportName() const { return lastImportName_; }

    // The commands.
    void loadCaptured();
    void importGif();
    // Each frame of the GIF as a viewer shows the whole screen then (gif_import_as_shown.h).
    void importGifAsShown();
    void saveGif();
    // Save as WebP, APNG, MP4, WebM or MKV (composer/page/gif_manager_save_as.cpp): the saved file, or "".
    QString saveAnimationAs();
    void duplicate();
    void paste();
    void moveUp();
    void moveDown();
    void addImage();
    void addSequence();
    void addEmpty();
    void removeCurrent();
    void removeAll();
    // "Saves an separate images to disk": every animation frame file, in list order, as
    // Image001.ext ... in the format the page's list shows, into a folder the user picks.
    void saveImages();
    // Files dropped on the frame list: GIF files are imported as Import GIF imports them,
    // other pictures added as Add image adds them, in the order given.
    void addDroppedFiles(const QStringList& paths);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void importGifFrom(const QString& chosen, bool asShown = false); // empty: ask with the open dialog
    void addImageFrom(const QString& chosen);
    void buildButtons(QWidget* row);
    void moveBy(int step); // Move image up (-1) and down (+1); several selected rows move as a block
    void syncLabels();
    void syncCanvasFields();
    void saveGifTo(const QString& target, AnimationSaveData data, const std::string& saving, std::uint64_t maxBytes = 0);
    void scheduleRecord();
    void onFrameSelected();
    void offsetChanged(bool x);
    void pipettePressed(int x, int y);
    void editBackground();
    void showEmptyPreview();

    AppContext& ctx_;
    AnimationModel model_;
    bool recordScheduled_ = false;
    QListWidget* frameList_ = nullptr;
    QToolButton* buttons_[kButtonCount] = {};
    QSpinBox *canvasWidth_ = nullptr, *canvasHeight_ = nullptr, *offsetX_ = nullptr, *offsetY_ = nullptr;
    ColorSwatch* backgroundSwatch_ = nullptr;
    QToolButton* pipette_ = nullptr;
    QLineEdit* delayField_ = nullptr;
    QCheckBox* stretchCheck_ = nullptr;
    QRadioButton *forward_ = nullptr, *backward_ = nullptr;
    QLabel *frameWidth_ = nullptr, *frameHeight_ = nullptr;
    QGroupBox* transitionGroup_ = nullptr;
    QComboBox* saveFormat_ = nullptr;
    PicturePreview* preview_ = nullptr;
    AddSequenceDialog* sequenceDialog_ = nullptr;
    GifOptimizeControls* optimizeControls_ = nullptr;
    QToolButton* importAsShown_ = nullptr;
    bool selecting_ = false; // a command is moving the selection: no click handler
    int saveThreads_ = 0;
    QString lastImportName_;
    QString lastGifFolder_; // where Save GIF wrote last
    std::string recordedList_; // the note as written last ("" none)
    std::string savedList_;    // the note's text when Save GIF last wrote the list
};

} // namespace kv
