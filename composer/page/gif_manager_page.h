// The "GIF manager" page: the animation frame list, its global parameters, the
// transition effect group and the preview, with the list's commands, Save GIF and
// Import GIF.
#pragma once
#include "composer/composition.h"
#include "composer/frame_list.h"

#include "shell/app_context.h"
#include "shell/page.h"

#include <QFrame>
#include <QWidget>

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

class TForm22;

// GIFview: the preview, the canvas shown at its own size on a silver background.
class TGifView : public QWidget {
    Q_OBJECT
public:
    explicit TGifView(QWidget* parent = nullptr);
    TBitmap& Picture() { return picture_; }
    const TBitmap& Picture() const { return picture_; }
    // Sizes the view to the picture and repaints.
    void PictureChanged();

signals:
    void Pressed(int x, int y);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    TBitmap picture_;
};

// Panel2: the background colour swatch; a double click edits it.
class TColorSwatch : public QFrame {
    Q_OBJECT
public:
    explicit TColorSwatch(QWidget* parent = nullptr);
    TColor Color() const { return color_; }
    void SetColor(TColor c);

signals:
    void DoubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    TColor color_ = clWhite;
};

class GifManagerPage : public TPage {
    Q_OBJECT
public:
    GifManagerPage(AppContext& context, QWidget* parent = nullptr);
    ~GifManagerPage() override;
    void EnablingTick() override;

    // What the transition generator and the exports use.
    AnimationFrameList& List() { return list_; }
    const AnimationFrameList& List() const { return list_; }
    int Count() const { return list_.Count(); }
    FrameEntry Entry(int i) const { return list_.Entry(i); }
    // The selected (marked) row, -1 when none.
    int SelectedIndex() const;
    // Selects row p without running the row's click handler.
    void SelectRow(int p);
    // Insertion rule: `number` at position p with offsets 0, 0, a label appended.
    void InsertEntry(int position, int number);
    // Global width, height, background colour and Stretch as the controls hold them.
    CanvasParams Params() const;
    void SetGlobalSize(int width, int height); // raises no render
    // Composes entry i onto `canvas` as the preview does (with `stretch` in place of the
    // check box). False when its frame file is missing.
    bool ComposeEntryOnCanvas(int i, TBitmap& canvas, bool stretch) const;
    // Renders the selected frame into the preview (and grows the window to fit).
    void RenderSelected();

    // Controls, for the other parts of the page and for tests.
    QListWidget* ListBox3() const { return listBox3_; }
    QGroupBox* TransitionGroup() const { return transitionGroup_; }
    QSpinBox* SpinEdit2() const { return spinWidth_; }
    QSpinBox* SpinEdit3() const { return spinHeight_; }
    QSpinBox* SpinEdit4() const { return spinOffX_; }
    QSpinBox* SpinEdit5() const { return spinOffY_; }
    TColorSwatch* Panel2() const { return panel2_; }
    QToolButton* PipetteButton() const { return pipette_; }
    QLineEdit* Edit2() const { return edit2_; }
    QCheckBox* CheckBox1() const { return checkBox1_; }
    QRadioButton* Forward() const { return forward_; }
    QRadioButton* Backward() const { return backward_; }
    QLabel* FrameWidthLabel() const { return frameWidth_; }
    QLabel* FrameHeightLabel() const { return frameHeight_; }
    TGifView* GIFview() const { return gifView_; }
    TForm22* SequenceDialog() const { return form22_; }
    QComboBox* SaveImagesFormat() const { return saveFormat_; }

    enum Button {
        btLoadCaptured, btImportGif, btSaveGif, btDuplicate, btPaste, btMoveUp, btMoveDown, btAddImage,
        btAddSequence, btAddEmpty, btRemoveCurrent, btRemoveAll, btAviExport, btSaveImages, kButtonCount
    };
    QToolButton* ButtonAt(Button b) const { return buttons_[b]; }

    // Worker threads of Save GIF (0: one per core).
    void SetSaveThreads(int threads) { saveThreads_ = threads; }
    // The name last chosen in the Import GIF dialog.
    QString LastImportName() const { return lastImportName_; }

    // The commands.
    void LoadCapturedClick();
    void ImportGifClick();
    void SaveGifClick();
    void DuplicateClick();
    void PasteClick();
    void MoveUpClick();
    void MoveDownClick();
    void AddImageClick();
    void AddSequenceClick();
    void AddEmptyClick();
    void RemoveCurrentClick();
    void RemoveAllClick();

private:
    void BuildButtons(QWidget* row);
    void SyncLabels();
    void ListBox3Click();
    void OffsetChanged(bool x);
    void PipettePressed(int x, int y);
    void SwatchDoubleClick();
    void ShowEmptyPreview();

    AppContext& ctx_;
    AnimationFrameList list_;
    QListWidget* listBox3_ = nullptr;
    QToolButton* buttons_[kButtonCount] = {};
    QSpinBox *spinWidth_ = nullptr, *spinHeight_ = nullptr, *spinOffX_ = nullptr, *spinOffY_ = nullptr;
    TColorSwatch* panel2_ = nullptr;
    QToolButton* pipette_ = nullptr;
    QLineEdit* edit2_ = nullptr;
    QCheckBox* checkBox1_ = nullptr;
    QRadioButton *forward_ = nullptr, *backward_ = nullptr;
    QLabel *frameWidth_ = nullptr, *frameHeight_ = nullptr;
    QGroupBox* transitionGroup_ = nullptr;
    QComboBox* saveFormat_ = nullptr;
    TGifView* gifView_ = nullptr;
    TForm22* form22_ = nullptr;
    bool selecting_ = false; // a command is moving the selection: no click handler
    int saveThreads_ = 0;
    QString lastImportName_;
};

} // namespace kv
