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

class TFrameEditor;
class TResampleTool;
class TCropTool;
class TRotateTool;
class TFlipTool;
class TColorTool;
class TNumberTool;

class ImagesManagerPage : public TPage {
    Q_OBJECT
public:
    ImagesManagerPage(AppContext& context, QWidget* parent = nullptr);
    ~ImagesManagerPage() override;

    // Re-creates the crop selection when the "Crop" tool is the active one.
    void PageActivated() override;
    // Loads the captured frame at a strip position into the editor: the stored frame,
    // without any preview; records its size as the editor's original size.
    void LoadCapturedFrame(int position);
    // Empties the editor.
    void ShowNothing();

    // The page's commands, as their buttons run them.
    void SelectTool(EditTool tool);
    void UndoClick();
    void ApplyClick();
    void ApplyAllClick();

    EditTool SelectedTool() const { return selected_; }
    bool UndoAvailable() const;

    // The page's widgets (for the main window's tests and the page's own).
    TFrameEditor* Editor() const { return editor_; }
    QAbstractButton* ToolButton(EditTool tool) const { return toolButtons_[std::size_t(tool)]; }
    QTabWidget* ToolPages() const { return toolPages_; }
    TToolPage* ToolPage(EditTool tool) const { return pages_[std::size_t(tool)]; }
    TResampleTool* ResampleTool() const { return resample_; }
    TCropTool* CropTool() const { return crop_; }
    TRotateTool* RotateTool() const { return rotate_; }
    TFlipTool* FlipTool() const { return flip_; }
    TColorTool* ColorTool() const { return color_; }
    // The number tools: Contrast, Brightness, RGB, HSV and HSL.
    TNumberTool* NumberTool(EditTool tool) const;
    QComboBox* FrameZoom() const { return zoom_; }
    QPushButton* UndoButton() const { return btnUndo_; }
    QPushButton* ApplyButton() const { return btnApply_; }
    QPushButton* ApplyAllButton() const { return btnApplyAll_; }

private:
    void BuildToolButtons(QWidget* host);
    void BuildToolPages();
    // Runs a command on one frame; joins the command already running when the strip
    // asks from inside one of its own (Remove loads the next frame).
    void RunOrJoin(const std::function<void()>& body);

    // Commands triggered by the tool pages and the editor.
    void Preview(TToolPage* page);
    void ResampleUse();
    void CropUse();
    void CropStepped();
    void EditorMouseMoved();
    void ZoomChosen(int index);

    // Undo's body (also the last step of Apply and Apply all), inside a command.
    void ResetUndo();
    void SetUndoAvailable(bool on);
    void SelectionFromCropValues();
    // Steps 3 to 6 of Apply for the frame at `position`: read through the work image,
    // operate, rewrite the stored file in place, refresh the thumbnail.
    void ApplyToFrame(int position);
    // The stored frame at `position` read through the editor's own loader (protocol 1);
    // nothing when its file is missing.
    std::optional<TBitmap> ReadForEditor(int position);
    bool StoredFileExists(int position) const;

    AppContext& ctx_;
    TImageIO editorIO_; // the editor view's own loader, apart from the work image's
    TFrameEditor* editor_ = nullptr;
    QButtonGroup* toolGroup_ = nullptr;
    std::array<QAbstractButton*, kEditToolCount> toolButtons_{};
    std::array<TToolPage*, kEditToolCount> pages_{};
    QTabWidget* toolPages_ = nullptr;
    TResampleTool* resample_ = nullptr;
    TCropTool* crop_ = nullptr;
    TRotateTool* rotate_ = nullptr;
    TFlipTool* flip_ = nullptr;
    TColorTool* color_ = nullptr;
    QComboBox* zoom_ = nullptr;
    QPushButton *btnUndo_ = nullptr, *btnApply_ = nullptr, *btnApplyAll_ = nullptr;
    EditTool selected_ = EditTool::Crop;
};

} // namespace kv
