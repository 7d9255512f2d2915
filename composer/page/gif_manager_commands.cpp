// The "GIF manager" page's commands: filling and reordering the frame list, Save GIF and
// Import GIF, the separate-image save. The work itself (composition, GIF save and import) lives in composer/.
#include "composer/page/gif_manager_page.h"
#include "timeline/timed_frames.h"
#include "composer/page/page_support.h"

#include "composer/page/add_sequence_dialog.h"
#include "composer/animation_import.h"
#include "composer/gif_import.h"
#include "composer/gif_import_as_shown.h"
#include "composer/page/gif_optimize_controls.h"
#include "composer/gif_save.h"

#include "shell/captured_strip.h"
#include "shell/command_guard.h"
#include "shell/frame_export_command.h"
#include "shell/session_state.h"
#include "shell/job_runner.h"
#include "shell/user_prompts.h"
#include "composer/page/animation_change.h"
#include "core/errors.h"
#include "core/file_ops.h"
#include "core/stream.h"
#include "core/workspace.h"
#include "formats/format_registry.h"
#include "formats/picture_loader.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QRadioButton>
#include <QSpinBox>
#include <QUrl>

namespace kv {

namespace {

// Pairs of label and mask separated by '|'. The import takes GIF and animated WebP and PNG, and a
// mask can join several patterns with ';'.
const char* const kImportFilter =
    "GIF files (*.gif)|*.gif|Animated WebP and PNG (*.webp *.png *.apng)|*.webp;*.png;*.apng";
// A single label and mask pair for the save dialog, turned into a Qt filter by QtFilter.
const char* const kSaveGifFilter = "GIF Image (*.gif)|*.gif";



// "Delete 3 frames", "Add 1 frame": the undo step's text.
QString FramesText(const QString& one, const QString& many, int n) { return n == 1 ? one : many.arg(n); }

} // namespace

// The commands here return at once while a job runs, so a list being read or saved in the
// background is not changed under it.
void GifManagerPage::loadCaptured() {
    if (ctx_.jobs.busy()) return;
    ctx_.commands.run(BusyCursor::Hourglass, [&](CommandScope& s) {
        // The gauge counts the captured frames, one step per number appended.
        const std::vector<int> numbers = ctx_.strip.capturedNumbers();
        s.showGauge(int(numbers.size()));
        const AnimationSnapshot before = model_.snapshot();
        const int had = model_.count();
        // The record is declared after the snapshot it points to, so it is destroyed first and its
        // reference stays valid. Its destructor runs on a normal end and on an exception alike.
        struct Record { // what was added before an error stays, and can be undone
            GifManagerPage* page;
            const AnimationSnapshot& before;
            int had;
            ~Record() {
                // Counts what the append added: with 10 frames before and 3 appended, n is 3.
                const int n = page->model_.count() - had;
                page->recordChange(FramesText(tr("Add 1 frame"), tr("Add %1 frames"), n), before);
            }
        } record{this, before, had};
        // The delays after the append are copied only when every number was appended, so that
        // strip index i matches list entry had + i. They are set before the record's destructor
        // records the step.
        model_.appendCaptured(numbers, [&](int done) { s.setProgress(done); });
        // Recorded frames keep the delay the clock measured (a frame captured by hand has none).
        if (model_.count() - had == int(numbers.size()))
            for (int i = 0; i < int(numbers.size()); ++i)
                if (const int d = ctx_.strip.delayMs(i); d > 0) model_.setEntryDelay(had + i, d);
    });
}

void GifManagerPage::importGif() { importGifFrom(QString()); }

void GifManagerPage::importGifAsShown() { importGifFrom(QString(), true); }

// An empty chosen path asks with the open dialog. asShown set by the caller skips the question
// about patches.
void GifManagerPage::importGifFrom(const QString& chosen, bool asShown) {
    if (ctx_.jobs.busy()) return;
    QString path;
    const bool ran = ctx_.commands.run(BusyCursor::AppStarting, [&](CommandScope&) {
        path = !chosen.isEmpty() ? chosen
                                 : ctx_.prompts.openFile(tr("Import GIF"), QString(),
                                                         QtFilter(QString::fromLatin1(kImportFilter)));
        if (!path.isEmpty() && !asShown && GifStoresPatches(path.toStdString())) {
            // An optimised GIF: its images are patches over the ones before.
            const int answer = ctx_.prompts.choose(
                QStringLiteral("The frames of this GIF are partial or transparent pictures that are shown over "
                               "each other. Import each frame as it is shown?"),
                {QStringLiteral("Import as shown"), QStringLiteral("Import as stored"), QStringLiteral("Cancel")}, 0, 2);
            // Answer 0 imports as shown, 1 imports as stored, and 2 cancels by clearing the path.
            if (answer == 2) path.clear();
            asShown = answer == 0;
        }
    });
    // The page goes on only when the command reports that it ran.
    if (!ran) return;
    // No file, because the dialog or the question was cancelled, still reselects the first row and
    // redraws, with the list unchanged.
    if (path.isEmpty()) {
        if (model_.count() > 0) selectRow(0);
        renderSelected();
        return;
    }
    // Remembered so that a later GIF save proposes this name.
    lastImportName_ = path;
    // The file is read on the pool; its frames join the list when it has been read. What
    // was read before an error is added too, as the frames an import got to.
    struct Read {
        AnimationModel::ReadGif read;
        std::exception_ptr failure;
    };
    auto result = std::make_shared<Read>();
    // The snapshot is taken now, on the window's thread, before the job changes anything.
    const AnimationSnapshot before = model_.snapshot();
    // Runs in the job's finish. It appends what was read, records one undo step counting the read
    // entries, selects the first row, redraws and records the list.
    auto putInPlace = [this, result, before] {
        model_.appendRead(result->read);
        const int n = int(result->read.entries.size());
        recordChange(FramesText(tr("Import 1 frame"), tr("Import %1 frames"), n), before);
        if (model_.count() > 0) selectRow(0);
        renderSelected();
        recordList();
    };
    ctx_.jobs.start(
        tr("Importing GIF"),
        [this, result, path, asShown](JobProgress& progress) {
            try {
                // The callback runs once per frame read; it checks for cancel and moves the gauge
                // one step.
                model_.readGif(path.toStdString(), asShown, result->read, [&] {
                    progress.checkCancelled();
                    progress.advance();
                });
            } catch (const JobCancelled&) {
                // A cancel is passed on to the job runner. Any other error is kept so that the
                // finish can add the frames read so far before reporting it.
                throw;
            } catch (...) {
                result->failure = std::current_exception();
            }
        },
        [result, putInPlace] {
            putInPlace();
            // The error is raised only after the frames already read are in place.
            if (result->failure) std::rethrow_exception(result->failure);
        });
}

void GifManagerPage::saveGif() {
    if (ctx_.jobs.busy()) return;
    // These are filled inside the command and used after it. A target still empty means the
    // command stopped at a warning or a cancelled dialog.
    QString target;
    AnimationSaveData data;
    std::string saving;
    int delay = 0;
    std::uint64_t maxBytes = 0;
    ctx_.commands.run(BusyCursor::None, [&](CommandScope&) {
        if (model_.empty()) {
            ctx_.prompts.warn(tr("The animation list is empty."));
            return;
        }
        delay = model_.delayMs();
        // GifDelayValid decides the range; the message names 40 to 5000 ms.
        if (!GifDelayValid(delay)) {
            ctx_.prompts.warn(tr("The frame delay should be 40...5000 millisecond.\r\nPut the correct value."));
            return;
        }
        {
            // The checked delay is written back without firing the field's own change handler.
            const QSignalBlocker b(delayField_);
            delayField_->setText(QString::number(delay));
        }
        // Without an imported GIF to name it after: "animation.gif" in the folder last saved
        // to (a bare ".gif" would be a hidden file).
        const QString folder = lastGifFolder_.isEmpty() ? ctx_.state.lastSaveFolder : lastGifFolder_;
        // After an import, the proposal is its folder and name with only the last suffix swapped:
        // "/pics/run.anim.webp" gives "/pics/run.anim.gif".
        const QString proposed = lastImportName_.isEmpty()
                                     ? QDir(folder).filePath(QStringLiteral("animation.gif"))
                                     : QFileInfo(lastImportName_).path() + QLatin1Char('/') +
                                           QFileInfo(lastImportName_).completeBaseName() + QStringLiteral(".gif");
        target = ctx_.prompts.saveFile(tr("Save GIF"), proposed, QtFilter(QString::fromLatin1(kSaveGifFilter)));
        if (target.isEmpty()) return;
        // A name without a suffix gets ".gif": "clip" becomes "clip.gif", while "clip.png" stays
        // as typed.
        if (QFileInfo(target).suffix().isEmpty()) target += QStringLiteral(".gif");
        // The manifest is written now but becomes savedList_ only after the save has committed.
        saving = WriteAnimationManifest(manifest());
        // The save data is taken from the model on the window's thread. The job then works on this
        // value, not on the model.
        data = model_.saveData(backward_->isChecked(), saveThreads_, optimizeControls_->optimize());
        optimizeControls_->applyTo(data.options);
        maxBytes = optimizeControls_->maxBytes();
    });
    if (target.isEmpty()) return;
    saveGifTo(target, std::move(data), saving, maxBytes);
}

void GifManagerPage::saveGifTo(const QString& target, AnimationSaveData data, const std::string& saving,
                               std::uint64_t maxBytes) {
    // The work writes a temporary file beside the target; the end renames it over the
    // target. Cancelled or failed, the temporary file goes and the target stays as it was.
    struct Save {
        AnimationSaveData data;
        std::unique_ptr<PendingSave> file;
    };
    // Shared by the work, which creates the file, and the finish, which commits it.
    auto save = std::make_shared<Save>();
    save->data = std::move(data);
    const int count = int(save->data.entries.size());
    ctx_.jobs.start(
        tr("Saving GIF"),
        [save, target, count, maxBytes](JobProgress& progress) {
            // One gauge step per entry encoded.
            progress.setMaximum(count);
            GifSaveHooks hooks;
            // Cancel is checked before each entry and once after encoding, before the pending file
            // exists, so a cancel during encoding creates no file.
            hooks.beforeEntry = [&] { progress.checkCancelled(); };
            hooks.progress = [&](int) { progress.advance(); };
            const std::vector<std::uint8_t> bytes = AnimationModel::buildGif(save->data, hooks, maxBytes);
            progress.checkCancelled();
            // The whole GIF is built in memory first; only then is the temporary file created and
            // written in one go.
            save->file = std::make_unique<PendingSave>(target.toStdString());
            FileStream f(save->file->temp(), FileStream::Create);
            f.write(bytes.data(), bytes.size());
            f.flush();
        },
        [this, save, target, saving] {
            save->file->commit();
            // Set only after the commit, so a failed commit leaves the remembered folder and the
            // saved list as they were.
            lastGifFolder_ = QFileInfo(target).absolutePath();
            savedList_ = saving;
        });
}

void GifManagerPage::duplicate() {
    if (ctx_.jobs.busy()) return;
    ctx_.commands.run(BusyCursor::AppStarting, [&](CommandScope&) {
        if (model_.empty()) return; // pressed before the enabling tick caught up
        // With no selection, frame 0 is duplicated. The selection then moves to row p + 1.
        int p = selectedIndex();
        if (p < 0) p = 0;
        changeAnimation(tr("Duplicate frame"), [&] { model_.duplicate(p); });
        selectRow(p + 1);
    });
}

void GifManagerPage::paste() {
    if (ctx_.jobs.busy()) return;
    // The clipboard is checked before the command, so a clipboard without an image only warns.
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime || !mime->hasImage()) {
        ctx_.prompts.warn(tr("Clipboard does not contain graphic objects"));
        return;
    }
    ctx_.commands.run(BusyCursor::AppStarting, [&](CommandScope&) {
        if (model_.empty()) return;
        int p = selectedIndex();
        if (p < 0) p = 0;
        const QImage image = qvariant_cast<QImage>(mime->imageData());
        // A payload that yields no usable image raises the same message as an error from inside
        // the command.
        if (image.isNull()) throw LoadError("Clipboard does not contain graphic objects");
        const Raster picture = FromQImage(image);
        // The frame is replaced only when model_.picture(p) yields one; otherwise only the redraw
        // runs and no undo step is made.
        if (model_.picture(p)) {
            // The frame file is written as the work image writes it.
            changeAnimation(tr("Paste frame"), [&] { model_.replaceFrame(p, model_.store().add(picture, &ctx_.workImage.params)); });
        }
        renderSelected();
    });
}

void GifManagerPage::moveUp() { moveBy(-1); }

void GifManagerPage::moveDown() { moveBy(+1); }

void GifManagerPage::moveBy(int step) {
    if (ctx_.jobs.busy()) return;
    ctx_.commands.run(BusyCursor::AppStarting, [&](CommandScope&) {
        const std::vector<int> rows = selectedRows();
        if (rows.size() > 1) { // several rows: one place each, as a block (timeline/timed_frames.h)
            const FramePlan plan = PlanMoveBy(model_.delays(), {rows.begin(), rows.end()}, step);
            // When the plan leaves the selection where it was, such as a block already at the top
            // moving up, nothing is recorded.
            if (plan.selected != rows)
                applyPlan(step < 0 ? tr("Move %1 frames up").arg(int(rows.size())) : tr("Move %1 frames down").arg(int(rows.size())),
                          plan);
            return;
        }
        int p = selectedIndex();
        if (p < 0) p = 0;
        const int q = p + step;
        // A single row moves by swapping with its neighbour. At either end q falls outside: p = 0
        // with step -1 gives q = -1, and nothing changes.
        if (p < model_.count() && q >= 0 && q < model_.count()) {
            changeAnimation(step < 0 ? tr("Move frame up") : tr("Move frame down"), [&] { model_.swap(p, q); });
            selectRow(q);
            renderSelected();
        }
    });
}

void GifManagerPage::addImage() { addImageFrom(QString()); }

void GifManagerPage::addDroppedFiles(const QStringList& paths) {
    for (const QString& path : paths) {
        // The suffix decides, ignoring case: "a.GIF" is imported as an animation, while "b.png" is
        // added as a single picture.
        if (QStringList{QStringLiteral("gif"), QStringLiteral("webp"), QStringLiteral("apng")}.contains(
                QFileInfo(path).suffix(), Qt::CaseInsensitive))
            importGifFrom(path);
        else
            addImageFrom(path);
        // Waiting is needed because an import runs as a job, and the next import or add returns at
        // once while a job is busy.
        ctx_.jobs.waitForIdle(); // in the order given
    }
}

bool GifManagerPage::eventFilter(QObject* watched, QEvent* event) {
    // Only Delete with no modifier removes the current frame; other combinations such as
    // Shift+Delete go on to the list.
    if (watched == frameList_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        removeCurrent();
        return true;
    }
    if (watched == frameList_->viewport()) {
        // Rows dragged inside the list move there (timeline/timed_frames.h PlanMove); the
        // list's own move is refused so that the animation stays the one that changes.
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove || event->type() == QEvent::Drop) {
            auto* e = static_cast<QDropEvent*>(event);
            if (e->source() == frameList_) {
                e->setDropAction(Qt::CopyAction);
                e->accept();
                if (event->type() == QEvent::Drop) {
                    const QPoint at = e->position().toPoint();
                    const QModelIndex index = frameList_->indexAt(at);
                    // Finds the insertion point: below a row's middle means after that row, and
                    // empty space below the rows means the end. With rows 20 pixels high, a drop
                    // at y 35 on row 1, whose middle is 30, gives 2.
                    int before = model_.count();
                    if (index.isValid())
                        before = index.row() + (at.y() > frameList_->visualRect(index).center().y() ? 1 : 0);
                    QMetaObject::invokeMethod(this, [this, before] { moveSelectedTo(before); }, Qt::QueuedConnection);
                }
                return true;
            }
        }
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* e = static_cast<QDropEvent*>(event);
            const QList<QUrl> urls = e->mimeData()->urls();
            // Only the first URL decides whether the drag is accepted. The drop then takes every
            // local file among the URLs.
            if (!urls.isEmpty() && urls.first().isLocalFile()) {
                e->acceptProposedAction();
                return true;
            }
            return false;
        }
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            QStringList paths;
            for (const QUrl& u : e->mimeData()->urls())
                if (u.isLocalFile()) paths << u.toLocalFile();
            e->acceptProposedAction();
            // The command runs after the drag has finished, not inside the drop handler.
            QMetaObject::invokeMethod(this, [this, paths] { addDroppedFiles(paths); }, Qt::QueuedConnection);
            return true;
        }
        default:
            break;
        }
    }
    return Page::eventFilter(watched, event);
}

void GifManagerPage::addImageFrom(const QString& chosen) {
    if (ctx_.jobs.busy()) return;
    ctx_.commands.run(BusyCursor::AppStarting, [&](CommandScope&) {
        // The insertion row is read before the open dialog; with no selection it is 0.
        int p = selectedIndex();
        if (p < 0) p = 0;
        const QString path = !chosen.isEmpty() ? chosen
                                               : ctx_.prompts.openFile(tr("Add image"), QString(),
                                                                       QtFilter(QString::fromStdString(OpenPictureFilter(FilterLabels::Names, true))));
        if (!path.isEmpty()) {
            FrameRef frame = model_.loadPicture(ctx_.workImage, path.toStdString());
            changeAnimation(tr("Add 1 frame"), [&] {
                // The first frame of an empty list sets the global size, with each side capped at
                // kMaxGlobalSize.
                if (model_.empty())
                    setGlobalSize(std::min(frame->width(), kMaxGlobalSize), std::min(frame->height(), kMaxGlobalSize));
                // The new frame goes before the selected one; the clamp keeps the index within the
                // list.
                model_.insert(std::min(p, model_.count()), std::move(frame));
            });
        }
        renderSelected();
    });
}

void GifManagerPage::addSequence() {
    // The dialog runs before the command starts, so that its preview can report errors.
    if (busy() || sequenceDialog_->exec() != QDialog::Accepted) return;
    ctx_.commands.run(BusyCursor::None, [&](CommandScope& s) {
        sequenceDialog_->clearPreview();
        const QStringList files = sequenceDialog_->sequence();
        // An empty sequence returns before the guard below is made, so clearSequence is not called
        // for it.
        if (files.isEmpty()) return;
        struct Finally { // on every way out, also after a file that cannot be loaded
            AddSequenceDialog* dialog;
            ~Finally() { dialog->clearSequence(); }
        } finally{sequenceDialog_};
        s.showGauge(int(files.size()));
        const AnimationSnapshot before = model_.snapshot();
        int added = 0;
        // Declared after Finally, so it is destroyed first: the undo step is recorded before the
        // dialog's sequence is cleared.
        struct Record { // the pictures added before one that cannot be loaded stay, undoably
            GifManagerPage* page;
            const AnimationSnapshot& before;
            int& added;
            ~Record() { page->recordChange(FramesText(tr("Add 1 frame"), tr("Add %1 frames"), added), before); }
        } record{this, before, added};
        for (int i = 0; i < files.size(); ++i) {
            {
                OverrideCursor cursor(Qt::BusyCursor);
                model_.appendPictureFile(ctx_.workImage, files[i].toStdString());
                // A file is counted only after its load returns, so a file that throws is not part
                // of the step.
                ++added;
            }
            s.setProgress(i + 1);
        }
    });
}

void GifManagerPage::addEmpty() {
    if (ctx_.jobs.busy()) return;
    ctx_.commands.run(BusyCursor::AppStarting, [&](CommandScope&) {
        int p = selectedIndex();
        if (p < 0) p = 0;
        changeAnimation(tr("Add 1 frame"), [&] {
            // An empty list gets a 100 by 100 global size before the canvas is read.
            if (model_.empty()) setGlobalSize(100, 100);
            const CanvasParams params = canvasParams();
            Raster picture(params.width, params.height, PixelFormat::Bgr24);
            // The blank frame is the canvas size filled with the background colour.
            picture.canvas().brush.color = params.background;
            picture.canvas().fillRect(0, 0, params.width, params.height);
            // The frame file is written as the work image writes it.
            model_.insert(std::min(p, model_.count()), model_.store().add(picture, &ctx_.workImage.params));
        });
        renderSelected();
    });
}

void GifManagerPage::removeCurrent() {
    if (model_.empty() || selectedIndex() < 0 || ctx_.jobs.busy()) return;
    ctx_.commands.run(BusyCursor::None, [&](CommandScope&) {
        if (!ctx_.prompts.confirm(tr("This image will be deleted. Are you sure?"))) return;
        OverrideCursor cursor(Qt::BusyCursor);
        // p is read again after the question; a selection that no longer fits leaves the list
        // unchanged.
        const int p = selectedIndex();
        if (p < 0 || p >= model_.count()) return;
        // The frame file goes with the last handle of the frame (the undo step holds one).
        changeAnimation(tr("Delete 1 frame"), [&] { model_.remove(p); });
        if (model_.empty()) {
            showEmptyPreview();
            return;
        }
        // Deleting the last row keeps a selection: with 5 frames and p = 4, the list has 4 frames
        // and row 3 is selected.
        selectRow(p == model_.count() ? p - 1 : p);
        renderSelected();
    });
}

void GifManagerPage::removeAll() {
    if (model_.empty() || ctx_.jobs.busy()) return;
    ctx_.commands.run(BusyCursor::AppStarting, [&](CommandScope&) {
        if (!ctx_.prompts.confirm(tr("All images will be deleted. Are you sure?"))) return;
        const int n = model_.count();
        changeAnimation(FramesText(tr("Delete 1 frame"), tr("Delete %1 frames"), n), [&] {
            model_.clear();
            // The global size and the stretch flag are reset inside the same undo step as the
            // clear.
            setGlobalSize(0, 0);
            CanvasParams c = model_.canvas();
            c.stretch = false;
            model_.setCanvas(c);
        });
        showEmptyPreview();
        {
            // The offsets go back to 0 without firing their handlers, and the size fields show
            // ".".
            const QSignalBlocker bx(offsetX_), by(offsetY_);
            offsetX_->setValue(0);
            offsetY_->setValue(0);
        }
        frameWidth_->setText(QStringLiteral("."));
        frameHeight_->setText(QStringLiteral("."));
    });
}

void GifManagerPage::saveImages() {
    ctx_.commands.run(BusyCursor::Hourglass, [&](CommandScope& s) {
        const int count = model_.count();
        if (count == 0) return; // pressed before the enabling tick caught up
        model_.store().flush(); // the frame files are read
        const ExportFormat format = ExportFormatAt(saveFormat_->currentIndex());
        s.showGauge(count - 1);
        QString folder = ctx_.prompts.chooseFolder(tr("Choose a folder"), ctx_.state.lastSaveFolder);
        if (folder.isEmpty()) return;
        if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');

        const Raster first = ExportPreviewFrame(ctx_, FrameKind::Animation, model_.entry(0).number);
        // The options are asked with the first frame as preview; cancelling ends the command
        // without writing anything.
        if (!ctx_.prompts.askSaveOptions(format, first, ctx_.state.exportSettings)) return;

        std::vector<int> numbers;
        std::vector<std::filesystem::path> files;
        for (int i = 0; i < count; ++i) {
            numbers.push_back(model_.entry(i).number);
            // Names are numbered from 1, so list entry 0 is written as number 1.
            files.push_back(folder.toStdString() + AnimationExportFileName(i + 1, format));
        }
        // The frame numbers and file names are handed on in list order.
        WriteExportFrames(ctx_, s, FrameKind::Animation, numbers, std::move(files), format);
    });
}

} // namespace kv
