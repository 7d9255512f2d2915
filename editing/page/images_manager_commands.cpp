// The commands of the "Images manager" page: load into the editor, tool selection,
// preview, the "Use" buttons, the crop selection, zoom, Apply, Apply all and Undo.
// Every read follows the rename protocol's read (protocol 1), every write its
// rewrite in place (protocol 3).
#include "editing/page/images_manager_page.h"

#include "editing/page/colour_tools.h"
#include "editing/page/crop_tool.h"
#include "editing/page/frame_editor.h"
#include "editing/page/geometry_tools.h"
#include "editing/page/resample_tool.h"
#include "editing/page/session_access.h"

#include "shell/captured_strip.h"
#include "shell/command_guard.h"
#include "core/workspace.h"
#include "editing/crop.h"
#include "editing/rotate.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QTabWidget>

namespace kv {

void ImagesManagerPage::RunOrJoin(const std::function<void()>& body) {
    if (ctx_.commands.Busy()) {
        body();
        return;
    }
    ctx_.commands.Run(BusyCursor::None, [&](CommandScope&) { body(); });
}

bool ImagesManagerPage::StoredFileExists(int position) const {
    if (position < 0 || position >= ctx_.strip.Count()) return false;
    return ctx_.workspace.Exists(FrameKind::Captured, ctx_.strip.FrameNumber(position));
}

std::optional<TBitmap> ImagesManagerPage::ReadForEditor(int position) {
    if (!StoredFileExists(position)) return std::nullopt;
    return ctx_.workspace.ReadFrame(FrameKind::Captured, ctx_.strip.FrameNumber(position),
                                    [this](const std::filesystem::path& p) {
                                        TBitmap b;
                                        editorIO_.LoadFromFile(p, b);
                                        return b;
                                    });
}

void ImagesManagerPage::LoadCapturedFrame(int position) {
    RunOrJoin([&] {
        std::optional<TBitmap> picture = ReadForEditor(position);
        if (!picture) return;
        const int w = picture->Width(), h = picture->Height();
        editor_->SetPicture(std::move(*picture));
        page_state::SetEditorOriginalSize(ctx_.state, w, h);
        resample_->SetSize(w, h);
    });
}

void ImagesManagerPage::ShowNothing() { editor_->Clear(); }

void ImagesManagerPage::PageActivated() {
    if (ctx_.strip.Count() > 0 && selected_ == EditTool::Crop) SelectionFromCropValues();
}

void ImagesManagerPage::SelectTool(EditTool tool) {
    selected_ = tool;
    toolButtons_[std::size_t(tool)]->setChecked(true);
    for (int i = 0; i < kEditToolCount; ++i) toolPages_->setTabVisible(i, i == int(tool));
    toolPages_->setCurrentIndex(int(tool));
    editor_->SetMouseSelects(tool == EditTool::Crop);
    if (tool != EditTool::Crop && editor_->HasSelection()) {
        editor_->Deselect();
        crop_->Reset();
    }
}

void ImagesManagerPage::Preview(TToolPage* page) {
    ctx_.commands.Run(BusyCursor::None, [&](CommandScope&) {
        const int index = page_state::CurrentCapturedIndex(ctx_.state);
        if (index < 0 || !StoredFileExists(index)) return;
        std::optional<TBitmap> picture = ReadForEditor(index);
        if (!picture) return;
        SetUndoAvailable(true);
        page->ApplyTo(*picture, editor_->Background());
        editor_->SetPicture(std::move(*picture));
    });
}

void ImagesManagerPage::ResampleUse() {
    ctx_.commands.Run(BusyCursor::None, [&](CommandScope&) {
        const int index = page_state::CurrentCapturedIndex(ctx_.state);
        if (index < 0) return;
        SetUndoAvailable(true);
        std::optional<TBitmap> picture = ReadForEditor(index);
        if (!picture) return;
        resample_->ApplyTo(*picture, editor_->Background());
        editor_->SetPicture(std::move(*picture));
    });
}

// Crops what the editor shows, not the stored frame, so pressing again crops further.
void ImagesManagerPage::CropUse() {
    ctx_.commands.Run(BusyCursor::None, [&](CommandScope&) {
        if (page_state::CurrentCapturedIndex(ctx_.state) < 0 || !editor_->HasSelection()) return;
        SetUndoAvailable(true);
        const QRect r = editor_->Selection();
        TSelection selection;
        selection.Active = true;
        selection.X1 = r.left(), selection.Y1 = r.top(), selection.X2 = r.right(), selection.Y2 = r.bottom();
        editor_->Deselect();
        CropSel(editor_->Picture(), selection);
        editor_->Update();
        crop_->Reset();
    });
}

void ImagesManagerPage::SelectionFromCropValues() {
    const int w = crop_->CropWidth(), h = crop_->CropHeight();
    if (w == 0 || h == 0) return;
    const long long x = crop_->OffsetX(), y = crop_->OffsetY();
    editor_->Select(x, y, x + w - 1, y + h - 1);
}

void ImagesManagerPage::CropStepped() {
    if (page_state::CurrentCapturedIndex(ctx_.state) >= 0) SelectionFromCropValues();
}

void ImagesManagerPage::EditorMouseMoved() {
    if (page_state::CurrentCapturedIndex(ctx_.state) < 0) return;
    const QRect s = editor_->Selection();
    if (editor_->HasSelection()) crop_->SetValues(s.x(), s.y(), s.width(), s.height());
    else crop_->SetValues(0, 0, 0, 0);
}

void ImagesManagerPage::ZoomChosen(int index) {
    if (page_state::CurrentCapturedIndex(ctx_.state) >= 0 && index >= 0) editor_->SetZoom(zoom_->itemData(index).toInt());
}

void ImagesManagerPage::ApplyToFrame(int position) {
    const int n = ctx_.strip.FrameNumber(position);
    // The work image: read and written through the work image's input/output object,
    // whose writer parameters decide the depth of the rewritten file.
    std::optional<TBitmap> work = ctx_.workspace.ReadFrame(FrameKind::Captured, n, [this](const std::filesystem::path& p) {
        TBitmap b;
        ctx_.workImage.LoadFromFile(p, b);
        return b;
    });
    if (!work) return;
    pages_[std::size_t(selected_)]->ApplyTo(*work, kWorkImageBackground);
    ctx_.workspace.RewriteFrame(FrameKind::Captured, n,
                                [&](const std::filesystem::path& p) { ctx_.workImage.SaveToFileBMP(p, *work); });
    ctx_.strip.SetThumbnail(position, *work);
}

void ImagesManagerPage::ApplyClick() {
    ctx_.commands.Run(BusyCursor::None, [&](CommandScope&) {
        const int index = page_state::CurrentCapturedIndex(ctx_.state);
        if (index < 0) return;
        SetUndoAvailable(false);
        if (!StoredFileExists(index)) return;
        ApplyToFrame(index);
        ResetUndo();
    });
}

void ImagesManagerPage::ApplyAllClick() {
    if (page_state::CurrentCapturedIndex(ctx_.state) < 0) return;
    const bool ran = ctx_.commands.Run(BusyCursor::Hourglass, [&](CommandScope& scope) {
        SetUndoAvailable(false);
        const int count = ctx_.strip.Count();
        scope.ShowGauge(count);
        for (int i = 0; i < count; ++i) {
            if (StoredFileExists(i)) ApplyToFrame(i);
            scope.SetProgress(i + 1);
        }
    });
    // Also after a failing frame: the guard has restored cursor and gauge by now.
    if (ran) RunOrJoin([&] { ResetUndo(); });
}

void ImagesManagerPage::UndoClick() {
    ctx_.commands.Run(BusyCursor::None, [&](CommandScope&) { ResetUndo(); });
}

void ImagesManagerPage::ResetUndo() {
    const int index = page_state::CurrentCapturedIndex(ctx_.state);
    if (index < 0) return;
    SetUndoAvailable(false);
    editor_->Deselect();
    std::optional<TBitmap> picture = ReadForEditor(index);
    if (!picture) return;
    editor_->SetPicture(std::move(*picture));
    // The resets raise no preview: the tool pages set their controls silently.
    resample_->SetSize(page_state::EditorOriginalWidth(ctx_.state), page_state::EditorOriginalHeight(ctx_.state));
    for (TToolPage* page : pages_) page->Reset();
}

} // namespace kv
