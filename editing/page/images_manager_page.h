// The "Images manager" page: edits captured frames with a live preview. Ten exclusive
// tools, each with its page of values; the editor view shows the stored frame or its
// preview; Apply and Apply all rewrite the frame files, Undo drops the preview.
#pragma once
#include "editing/page/tool_page.h"

#include "shell/app_context.h"
#include "shell/page.h"
#include "core/raster.h"
#include "formats/picture_loader.h"

#include <array>
#include <functional>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QPushButton;
class QTabWidget;

namespace kv {

class FrameEditor;
class ResampleTool;
class CropTool;
class RotateTool;
class FlipTool;
class ColorTool;
class NumberTool;

class ImagesManagerPage : public Page {
    Q_OBJECT
public:
    ImagesManagerPage(AppContext& context, QWidget* parent = nullptr);
    ~ImagesManagerPage() override;

    // Re-creates the crop selection when the "Crop" tool is the active one.
    void pageActivated() override;
    // Loads the captured frame at a strip position into the editor: the stored frame,
    // without any preview; records its size as the editor's original size.
    void loadCapturedFrame(int position);
    // Empties the editor.
    void showNothing();

    // The page's commands, as their buttons run them.
    void selectTool(EditTool tool);
    void undo();
    void apply();
    void applyAll();

    EditTool selectedTool() const { return selected_; }
    bool undoAvailable() const;

    // The page's widgets (for the main window's tests and the page's own).
    FrameEditor* editor() const { return editor_; }
    QAbstractButton* toolButton(EditTool tool) const { return toolButtons_[std::size_t(tool)]; }
    QTabWidget* toolPages() const { return toolPages_; }
    ToolPage* toolPage(EditTool tool) const { return pages_[std::size_t(tool)]; }
    ResampleTool* resampleTool() const { return resample_; }
    CropTool* cropTool() const { return crop_; }
    RotateTool* rotateTool() const { return rotate_; }
    FlipTool* flipTool() const { return flip_; }
    ColorTool* colorTool() const { return color_; }
    // The number tools: Contrast, Brightness, RGB, HSV and HSL.
    NumberTool* numberTool(EditTool tool) const;
    QComboBox* frameZoom() const { return zoom_; }
    QPushButton* undoButton() const { return btnUndo_; }
    QPushButton* applyButton() const { return btnApply_; }
    QPushButton* applyAllButton() const { return btnApplyAll_; }

private:
    void buildToolButtons(QWidget* host);
    void buildToolPages();
    // Runs a command on one frame; joins the command already running when the strip
    // asks from inside one of its own (Remove loads the next frame).
    void runOrJoin(const std::function<void()>& body);

    // Commands triggered by the tool pages and the editor.
    void preview(ToolPage* page);
    void resampleUse();
    void cropUse();
    void cropStepped();
    void editorMouseMoved();
    void zoomChosen(int index);

    // Undo's body (also the last step of Apply and Apply all), inside a command.
    void resetUndo();
    void setUndoAvailable(bool on);
    void selectionFromCropValues();
    // The selected tool's name ("Resample"), for the undo history.
    QString toolName() const;
    // The stored frame at `position` read through the editor's own loader (protocol 1);
    // nothing when its file is missing.
    std::optional<Raster> readForEditor(int position);
    bool storedFileExists(int position) const;

    AppContext& ctx_;
    PictureLoader editorIO_; // the editor view's own loader, apart from the work image's
    FrameEditor* editor_ = nullptr;
    QButtonGroup* toolGroup_ = nullptr;
    std::array<QAbstractButton*, kEditToolCount> toolButtons_{};
    std::array<ToolPage*, kEditToolCount> pages_{};
    QTabWidget* toolPages_ = nullptr;
    ResampleTool* resample_ = nullptr;
    CropTool* crop_ = nullptr;
    RotateTool* rotate_ = nullptr;
    FlipTool* flip_ = nullptr;
    ColorTool* color_ = nullptr;
    QComboBox* zoom_ = nullptr;
    QPushButton *btnUndo_ = nullptr, *btnApply_ = nullptr, *btnApplyAll_ = nullptr;
    EditTool selected_ = EditTool::Crop;
};

} // namespace kv
