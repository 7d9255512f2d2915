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
#include "shell/job_runner.h"
#include "shell/strip_history.h"
#include "shell/thumbnail_view.h"
#include "core/workspace.h"
#include "editing/crop.h"
#include "editing/rotate.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QTabWidget>
#include <QUndoStack>

#include <memory>
#include <system_error>

namespace kv {

// When a command is already running, the body runs inline inside it. Otherwise it gets a command
// of its own, with no busy cursor.
void ImagesManagerPage::runOrJoin(const std::function<void()>& body) {
    if (ctx_.commands.busy()) {
        body();
        return;
    }
    ctx_.commands.run(BusyCursor::None, [&](CommandScope&) { body(); });
}

bool ImagesManagerPage::storedFileExists(int position) const {
    // Positions outside the strip give false before frameNumber is asked, so readForEditor returns
    // nothing for them.
    if (position < 0 || position >= ctx_.strip.count()) return false;
    return ctx_.workspace.exists(FrameKind::Captured, ctx_.strip.frameNumber(position));
}

std::optional<Raster> ImagesManagerPage::readForEditor(int position) {
    if (!storedFileExists(position)) return std::nullopt;
    return ctx_.workspace.readFrame(FrameKind::Captured, ctx_.strip.frameNumber(position),
                                    [this](const std::filesystem::path& p) {
                                        Raster b;
                                        // Reading goes through editorIO_, so viewing a frame
                                        // leaves the work image's loader and its writer parameters
                                        // untouched.
                                        editorIO_.loadFromFile(p, b);
                                        return b;
                                    });
}

void ImagesManagerPage::loadCapturedFrame(int position) {
    runOrJoin([&] {
        std::optional<Raster> picture = readForEditor(position);
        if (!picture) return;
        // The size is taken before the picture is moved into the editor below.
        const int w = picture->width(), h = picture->height();
        crop_->forgetUsed(); // the editor shows the stored frame again
        editor_->setPicture(std::move(*picture));
        // The recorded size is what resetUndo later gives back to the Resample page.
        page_state::SetEditorOriginalSize(ctx_.state, w, h);
        resample_->setSize(w, h);
    });
}

void ImagesManagerPage::showNothing() { editor_->clear(); }

void ImagesManagerPage::pageActivated() {
    // Rebuilds the editor selection from the Crop page's offset and size. Nothing happens while
    // the strip is empty.
    if (ctx_.strip.count() > 0 && selected_ == EditTool::Crop) selectionFromCropValues();
}

void ImagesManagerPage::selectTool(EditTool tool) {
    selected_ = tool;
    // Checking the button unchecks the previous one through the exclusive group. A click has
    // already checked it, so this matters when the call comes from code.
    toolButtons_[std::size_t(tool)]->setChecked(true);
    for (int i = 0; i < kEditToolCount; ++i) toolPages_->setTabVisible(i, i == int(tool));
    toolPages_->setCurrentIndex(int(tool));
    editor_->setMouseSelects(tool == EditTool::Crop);
    // Leaving Crop drops both the editor selection and the Crop values, so no selection remains
    // under another tool.
    if (tool != EditTool::Crop && editor_->hasSelection()) {
        editor_->deselect();
        crop_->reset();
    }
}

void ImagesManagerPage::preview(ToolPage* page) {
    ctx_.commands.run(BusyCursor::None, [&](CommandScope&) {
        // A preview always starts from the stored frame, not from the editor's picture, so
        // previews do not stack. Choosing "180°" twice shows one half turn.
        const int index = page_state::currentCapturedIndex(ctx_.state);
        if (index < 0 || !storedFileExists(index)) return;
        std::optional<Raster> picture = readForEditor(index);
        if (!picture) return;
        setUndoAvailable(true);
        // The editor now shows a picture freshly derived from the stored frame, so an earlier crop
        // "Use" no longer applies.
        crop_->forgetUsed();
        page->applyTo(*picture, editor_->background());
        editor_->setPicture(std::move(*picture));
    });
}

void ImagesManagerPage::resampleUse() {
    ctx_.commands.run(BusyCursor::None, [&](CommandScope&) {
        const int index = page_state::currentCapturedIndex(ctx_.state);
        if (index < 0) return;
        setUndoAvailable(true);
        std::optional<Raster> picture = readForEditor(index);
        if (!picture) return;
        crop_->forgetUsed();
        resample_->applyTo(*picture, editor_->background());
        editor_->setPicture(std::move(*picture));
    });
}

// Crops what the editor shows, not the stored frame, so pressing again crops further.
void ImagesManagerPage::cropUse() {
    ctx_.commands.run(BusyCursor::None, [&](CommandScope&) {
        if (page_state::currentCapturedIndex(ctx_.state) < 0 || !editor_->hasSelection()) return;
        setUndoAvailable(true);
        const QRect r = editor_->selection();
        Selection selection;
        selection.active = true;
        // QRect right() and bottom() are inclusive. A rectangle at (10,20) of size 30x40 gives X2
        // = 39 and Y2 = 59.
        selection.X1 = r.left(), selection.Y1 = r.top(), selection.X2 = r.right(), selection.Y2 = r.bottom();
        // The selection is dropped before cropping because its coordinates belong to the uncropped
        // picture.
        editor_->deselect();
        CropToSelection(editor_->picture(), selection);
        // The picture was changed in place, so the editor needs refresh() to redraw it.
        editor_->refresh();
        crop_->used(r.left(), r.top(), r.width(), r.height());
        // used() records the rectangle just cropped. The values are zeroed because the cropped
        // picture has no selection.
        crop_->setValues(0, 0, 0, 0);
    });
}

void ImagesManagerPage::selectionFromCropValues() {
    const int w = crop_->cropWidth(), h = crop_->cropHeight();
    // A zero width or height means there is nothing to select, and the current selection is kept.
    if (w == 0 || h == 0) return;
    const long long x = crop_->offsetX(), y = crop_->offsetY();
    // Offset and size become inclusive corners. Offset 10 with width 30 selects columns 10 to 39.
    // The sums are done in long long.
    editor_->select(x, y, x + w - 1, y + h - 1);
}

void ImagesManagerPage::cropStepped() {
    if (page_state::currentCapturedIndex(ctx_.state) >= 0) selectionFromCropValues();
}

void ImagesManagerPage::editorMouseMoved() {
    if (page_state::currentCapturedIndex(ctx_.state) < 0) return;
    const QRect s = editor_->selection();
    // After each mouse move, the Crop page mirrors the editor selection, or shows zeros when there
    // is none.
    if (editor_->hasSelection()) crop_->setValues(s.x(), s.y(), s.width(), s.height());
    else crop_->setValues(0, 0, 0, 0);
}

void ImagesManagerPage::zoomChosen(int index) {
    // The item data holds the percent, for example 200. An index of -1, as when the combo has no
    // current item, is ignored.
    if (page_state::currentCapturedIndex(ctx_.state) >= 0 && index >= 0) editor_->setZoom(zoom_->itemData(index).toInt());
}

// The tooltip is the tool's hint from kTools, for example "Red/Green/Blue".
QString ImagesManagerPage::toolName() const { return toolButtons_[std::size_t(selected_)]->toolTip(); }

void ImagesManagerPage::apply() {
    // Nothing is applied while a job holds the captured frames.
    if (ctx_.strip.framesInUse()) return;
    ctx_.commands.run(BusyCursor::None, [&](CommandScope&) {
        const int index = page_state::currentCapturedIndex(ctx_.state);
        if (index < 0) return;
        setUndoAvailable(false);
        if (!storedFileExists(index)) return;
        const int n = ctx_.strip.frameNumber(index);
        // The work image: read and written through the work image's input/output object,
        // whose writer parameters decide the depth of the rewritten file.
        std::optional<Raster> work = ctx_.workspace.readFrame(FrameKind::Captured, n, [this](const std::filesystem::path& p) {
            Raster b;
            ctx_.workImage.loadFromFile(p, b);
            return b;
        });
        if (!work) return;
        // The edit is made again on the freshly read stored frame, with kWorkImageBackground. The
        // editor's preview picture is not what gets written.
        pages_[std::size_t(selected_)]->applyTo(*work, kWorkImageBackground);
        // The stored file goes to the undo history; the edited picture takes its place.
        std::vector<EditFramesCommand::Edited> edited;
        // The entry keeps the strip's current thumbnail alongside the stashed file, so the undo
        // history has both.
        edited.push_back({n, FrameStash(ctx_.workspace, ctx_.strip.stashBudget()), ctx_.strip.view()->thumbnail(index)});
        // The stored file moves into the stash before the rewrite, so the old frame survives a
        // failed write.
        edited.back().other.takeFrom(FrameKind::Captured, n);
        try {
            ctx_.workspace.rewriteFrame(FrameKind::Captured, n,
                                        [&](const std::filesystem::path& p) { ctx_.workImage.saveToBmpFile(p, *work); });
        } catch (...) {
            // On a failed write the stashed file goes back in place before the error propagates
            // out of the command.
            edited.back().other.putBack(FrameKind::Captured, n);
            throw;
        }
        ctx_.strip.setThumbnail(index, *work);
        // The undo entry is pushed only after both the file and the thumbnail are updated.
        ctx_.undo.push(new EditFramesCommand(ctx_.strip, std::move(edited), toolName()));
        // Reloads the editor from the newly written frame and resets every tool page.
        resetUndo();
    });
}

void ImagesManagerPage::applyAll() {
    if (page_state::currentCapturedIndex(ctx_.state) < 0 || ctx_.strip.framesInUse()) return;
    setUndoAvailable(false);
    // What the job needs is copied here: it must not read the tool pages or the strip.
    struct Shared {
        const Workspace* workspace = nullptr;
        PictureLoader io; // the work image's object for this run; the window's takes its state at the end
        struct Result {
            int number;
            std::filesystem::path file; // the edited frame, beside the frames
            QImage thumbnail;
        };
        std::vector<Result> results;
        std::exception_ptr error; // what ended the run early; the frames before it keep their edit
        ~Shared() {
            std::error_code ignored; // a job cancelled or failed: its edited files go
            for (const Result& r : results) std::filesystem::remove(r.file, ignored);
        }
    };
    auto shared = std::make_shared<Shared>();
    shared->workspace = &ctx_.workspace;
    shared->io.params = ctx_.workImage.params;
    const std::vector<int> numbers = ctx_.strip.capturedNumbers();
    // The operation is taken once here with its values captured, so the job never reads the tool
    // page.
    const ToolPage::Operation operation = pages_[std::size_t(selected_)]->operation(kWorkImageBackground);
    auto work = [shared, numbers, operation](JobProgress& progress) {
        progress.setMaximum(int(numbers.size()));
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            progress.checkCancelled();
            const int n = numbers[i];
            PictureLoader& io = shared->io;
            try {
                std::optional<Raster> picture =
                    shared->workspace->readFrame(FrameKind::Captured, n, [&io](const std::filesystem::path& p) {
                        Raster b;
                        io.loadFromFile(p, b);
                        return b;
                    });
                if (picture) {
                    operation(*picture);
                    const std::filesystem::path file =
                        shared->workspace->scratchName("edit" + std::to_string(n) + ".bmp");
                    // The entry is pushed before saving, so a file left by a failing save is
                    // listed and can be removed below.
                    shared->results.push_back({n, file, QImage()});
                    io.saveToBmpFile(file, *picture, WriteDurability::System);
                    shared->results.back().thumbnail = ThumbnailStrip::MakeThumbnail(*picture);
                }
            } catch (const std::exception&) {
                // An error ends the run; the frames edited before it are put in place.
                if (!shared->results.empty() && shared->results.back().number == n) {
                    std::error_code ignored;
                    std::filesystem::remove(shared->results.back().file, ignored);
                    shared->results.pop_back();
                }
                // The error is stored instead of thrown, so finish can put the earlier frames in
                // place first.
                shared->error = std::current_exception();
                return;
            }
            progress.setValue(int(i) + 1);
        }
    };
    auto finish = [this, shared] {
        std::vector<EditFramesCommand::Edited> edited;
        for (auto& r : shared->results) {
            // A negative position means the frame left the strip during the job, so its edited
            // file is discarded.
            const int position = ctx_.strip.positionOf(r.number);
            std::error_code ignored;
            if (position < 0) {
                std::filesystem::remove(r.file, ignored);
                continue;
            }
            edited.push_back({r.number, FrameStash(ctx_.workspace, ctx_.strip.stashBudget()),
                              ctx_.strip.view()->thumbnail(position)});
            edited.back().other.takeFrom(FrameKind::Captured, r.number);
            // If the edited file cannot take the frame's place, the stash restores the original
            // and that frame gets no undo entry.
            if (!ctx_.workspace.putFrameBack(FrameKind::Captured, r.number, r.file)) {
                edited.back().other.putBack(FrameKind::Captured, r.number);
                edited.pop_back();
                std::filesystem::remove(r.file, ignored);
                continue;
            }
            ctx_.strip.view()->setThumbnail(position, r.thumbnail);
        }
        // Emptying results means Shared's destructor no longer deletes the files that finish
        // handled.
        shared->results.clear();
        ctx_.workImage.params = shared->io.params;
        // One undo entry covers every frame put in place. None is pushed when no frame was.
        if (!edited.empty()) ctx_.undo.push(new EditFramesCommand(ctx_.strip, std::move(edited), toolName()));
        // The stored error surfaces only after the successful frames are installed and recorded.
        if (shared->error) std::rethrow_exception(shared->error);
    };
    // When the job does not start, the return happens here and no reset is connected.
    if (!ctx_.strip.startFramesJob(tr("Applying %1 to all frames").arg(toolName()), std::move(work), std::move(finish)))
        return;
    // However the job ends, the editor shows the stored frame again.
    connect(&ctx_.jobs, &JobRunner::finished, this, [this] { runOrJoin([&] { resetUndo(); }); },
            Qt::SingleShotConnection);
}

void ImagesManagerPage::undo() {
    // Undo rewrites no file. It reloads the stored frame into the editor and resets the tools.
    ctx_.commands.run(BusyCursor::None, [&](CommandScope&) { resetUndo(); });
}

void ImagesManagerPage::resetUndo() {
    const int index = page_state::currentCapturedIndex(ctx_.state);
    if (index < 0) return;
    setUndoAvailable(false);
    // The selection is dropped first because setPicture keeps an existing selection.
    editor_->deselect();
    std::optional<Raster> picture = readForEditor(index);
    if (!picture) return;
    editor_->setPicture(std::move(*picture));
    // The resets raise no preview: the tool pages set their controls silently.
    resample_->setSize(page_state::editorOriginalWidth(ctx_.state), page_state::editorOriginalHeight(ctx_.state));
    // Every page is reset, not only the selected one.
    for (ToolPage* page : pages_) page->reset();
}

} // namespace kv
