// The "GIF manager" page's commands: filling and reordering the frame list, Save GIF and
// Import GIF, the separate-image save. The work itself (composition, GIF save and import) lives in composer/.
#include "composer/page/gif_manager_page.h"
#include "composer/page/page_support.h"

#include "composer/page/add_sequence_dialog.h"
#include "composer/gif_import.h"
#include "composer/gif_import_as_shown.h"
#include "composer/page/gif_optimize_controls.h"
#include "composer/gif_save.h"
#include "composer/picture_frames.h"

#include "shell/captured_strip.h"
#include "shell/command_guard.h"
#include "shell/frame_export_command.h"
#include "shell/session_state.h"
#include "shell/user_prompts.h"
#include "core/errors.h"
#include "core/file_ops.h"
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

const char* const kImportFilter = "GIF files (*.gif)|*.gif";
const char* const kSaveGifFilter = "GIF Image (*.gif)|*.gif";


} // namespace


void GifManagerPage::loadCaptured() {
    ctx_.commands.run(BusyCursor::Hourglass, [&](CommandScope& s) {
        CapturedStrip& strip = ctx_.strip;
        const Workspace& ws = ctx_.workspace;
        s.showGauge(strip.count());
        int w = canvasWidth_->value(), h = canvasHeight_->value();
        for (int i = 0; i < strip.count(); ++i) {
            s.setProgress(i + 1);
            const int m = strip.frameNumber(i);
            if (!ws.exists(FrameKind::Captured, m)) continue;
            const int n = ctx_.state.NextAnimationNumber;
            CopyNoReplace(ws.storedName(FrameKind::Captured, m), ws.storedName(FrameKind::Animation, n));
            if (const std::optional<Raster> picture = ws.readFrame(FrameKind::Captured, m)) {
                w = std::max(w, std::min(picture->width(), kMaxGlobalSize));
                h = std::max(h, std::min(picture->height(), kMaxGlobalSize));
                setGlobalSize(w, h);
            }
            list_.append(n, 0, 0);
            syncLabels();
            ++ctx_.state.NextAnimationNumber;
        }
    });
}

void GifManagerPage::importGif() { importGifFrom(QString()); }

void GifManagerPage::importGifAsShown() { importGifFrom(QString(), true); }

void GifManagerPage::importGifFrom(const QString& chosen, bool asShown) {
    ctx_.commands.run(BusyCursor::AppStarting, [&](CommandScope& s) {
        const QString path = !chosen.isEmpty() ? chosen
                                               : ctx_.prompts.openFile(tr("Import GIF"), QString(),
                                                                       QtFilter(QString::fromLatin1(kImportFilter)));
        if (!path.isEmpty() && !asShown && GifStoresPatches(path.toStdString())) {
            // An optimised GIF: its images are patches over the ones before.
            const int answer = ctx_.prompts.choose(
                QStringLiteral("The frames of this GIF are partial or transparent pictures that are shown over "
                               "each other. Import each frame as it is shown?"),
                {QStringLiteral("Import as shown"), QStringLiteral("Import as stored"), QStringLiteral("Cancel")}, 0, 2);
            if (answer == 2) {
                if (list_.count() > 0) selectRow(0);
                renderSelected();
                return;
            }
            asShown = answer == 0;
        }
        if (!path.isEmpty()) {
            lastImportName_ = path;
            CanvasParams params = canvasParams();
            struct Sync { // entries appended before an error stay, and are shown
                GifManagerPage* page;
                CanvasParams& params;
                ~Sync() {
                    page->setGlobalSize(std::min(params.width, kMaxGlobalSize), std::min(params.height, kMaxGlobalSize));
                    page->syncLabels();
                }
            } sync{this, params};
            (asShown ? ImportGifFileAsShown : ImportGifFile)(ctx_.workspace, path.toStdString(), list_, params,
                                                              ctx_.state.NextAnimationNumber, [&] { s.pumpMessages(); });
        }
        if (list_.count() > 0) selectRow(0);
        renderSelected();
    });
}

void GifManagerPage::saveGif() {
    ctx_.commands.run(BusyCursor::None, [&](CommandScope& s) {
        if (list_.empty()) {
            ctx_.prompts.warn(tr("The animation list is empty."));
            return;
        }
        const std::string saving = WriteAnimationManifest(manifest());
        const int delay = ctx_.state.AnimationDelay;
        if (!GifDelayValid(delay)) {
            ctx_.prompts.warn(tr("The frame delay should be 40...5000 millisecond.\r\nPut the correct value."));
            return;
        }
        OverrideCursor cursor(Qt::WaitCursor);
        s.showGauge(list_.count() - 1);
        {
            const QSignalBlocker b(delayField_);
            delayField_->setText(QString::number(delay));
        }
        std::vector<FrameEntry> entries;
        for (int i = 0; i < list_.count(); ++i) entries.push_back(list_.entry(i));
        GifSaveOptions options;
        options.delayHundredths = DelayHundredths(delay);
        options.backward = backward_->isChecked();
        options.threads = saveThreads_;
        options.optimize = optimizeControls_->optimize();
        GifSaveHooks hooks;
        hooks.beforeEntry = [&] { s.pumpMessages(); };
        hooks.progress = [&](int i) { s.setProgress(i); };
        hooks.whileWaiting = [&] { s.pumpMessages(); };
        const std::vector<std::uint8_t> bytes = BuildAnimatedGif(ctx_.workspace, entries, canvasParams(), options, hooks);

        // Without an imported GIF to name it after: "animation.gif" in the folder last saved
        // to (a bare ".gif" would be a hidden file).
        const QString folder = lastGifFolder_.isEmpty() ? ctx_.state.LastSaveFolder : lastGifFolder_;
        const QString proposed = lastImportName_.isEmpty()
                                     ? QDir(folder).filePath(QStringLiteral("animation.gif"))
                                     : QFileInfo(lastImportName_).path() + QLatin1Char('/') +
                                           QFileInfo(lastImportName_).completeBaseName() + QStringLiteral(".gif");
        QString target =
            ctx_.prompts.saveFile(tr("Save GIF"), proposed, QtFilter(QString::fromLatin1(kSaveGifFilter)));
        if (target.isEmpty()) return;
        if (QFileInfo(target).suffix().isEmpty()) target += QStringLiteral(".gif");
        SaveBytesAtomically(target.toStdString(), bytes);
        lastGifFolder_ = QFileInfo(target).absolutePath();
        savedList_ = saving;
    });
}

void GifManagerPage::duplicate() {
    ctx_.commands.run(BusyCursor::AppStarting, [&](CommandScope&) {
        if (list_.empty()) return; // pressed before the enabling tick caught up
        int p = selectedIndex();
        if (p < 0) p = 0;
        const int n = ctx_.state.NextAnimationNumber;
        ctx_.workspace.copyFrame(FrameKind::Animation, list_.frameNumber(p), n);
        list_.duplicate(p, n);
        ++ctx_.state.NextAnimationNumber;
        syncLabels();
        selectRow(p + 1);
    });
}

void GifManagerPage::paste() {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime || !mime->hasImage()) {
        ctx_.prompts.warn(tr("Clipboard does not contain graphic objects"));
        return;
    }
    ctx_.commands.run(BusyCursor::AppStarting, [&](CommandScope&) {
        if (list_.empty()) return;
        int p = selectedIndex();
        if (p < 0) p = 0;
        const QImage image = qvariant_cast<QImage>(mime->imageData());
        if (image.isNull()) throw LoadError("Clipboard does not contain graphic objects");
        const Raster picture = FromQImage(image);
        const int n = list_.frameNumber(p);
        if (ctx_.workspace.exists(FrameKind::Animation, n)) {
            ctx_.workspace.deleteFrame(FrameKind::Animation, n);
            ctx_.workspace.writeFrame(FrameKind::Animation, n, [&](const std::filesystem::path& path) {
                ctx_.workImage.saveToBmpFile(path, picture, WriteDurability::System);
            });
            list_.setOffX(p, 0);
            list_.setOffY(p, 0);
        }
        renderSelected();
    });
}

void GifManagerPage::moveUp() {
    ctx_.commands.run(BusyCursor::AppStarting, [&](CommandScope&) {
        int p = selectedIndex();
        if (p < 0) p = 0;
        if (p > 0 && p < list_.count()) {
            list_.swap(p, p - 1);
            selectRow(p - 1);
            renderSelected();
        }
    });
}

void GifManagerPage::moveDown() {
    ctx_.commands.run(BusyCursor::AppStarting, [&](CommandScope&) {
        int p = selectedIndex();
        if (p < 0) p = 0;
        if (p < list_.count() - 1) {
            list_.swap(p, p + 1);
            selectRow(p + 1);
            renderSelected();
        }
    });
}

void GifManagerPage::addImage() { addImageFrom(QString()); }

void GifManagerPage::addDroppedFiles(const QStringList& paths) {
    for (const QString& path : paths) {
        if (QFileInfo(path).suffix().compare(QStringLiteral("gif"), Qt::CaseInsensitive) == 0)
            importGifFrom(path);
        else
            addImageFrom(path);
    }
}

bool GifManagerPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == frameList_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        removeCurrent();
        return true;
    }
    if (watched == frameList_->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* e = static_cast<QDropEvent*>(event);
            const QList<QUrl> urls = e->mimeData()->urls();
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
    ctx_.commands.run(BusyCursor::AppStarting, [&](CommandScope&) {
        int p = selectedIndex();
        if (p < 0) p = 0;
        const QString path = !chosen.isEmpty() ? chosen
                                               : ctx_.prompts.openFile(tr("Add image"), QString(),
                                                                       QtFilter(QString::fromStdString(OpenPictureFilter(FilterLabels::Names, true))));
        if (!path.isEmpty()) {
            const int n = ctx_.state.NextAnimationNumber;
            const Raster picture = LoadPictureAsFrame(ctx_.workspace, ctx_.workImage, path.toStdString(), n);
            if (list_.empty())
                setGlobalSize(std::min(picture.width(), kMaxGlobalSize), std::min(picture.height(), kMaxGlobalSize));
            insertEntry(std::min(p, list_.count()), n);
            ++ctx_.state.NextAnimationNumber;
        }
        renderSelected();
    });
}

void GifManagerPage::addSequence() {
    // The dialog runs before the command starts, so that its preview can report errors.
    if (ctx_.commands.busy() || sequenceDialog_->exec() != QDialog::Accepted) return;
    ctx_.commands.run(BusyCursor::None, [&](CommandScope& s) {
        sequenceDialog_->clearPreview();
        const QStringList files = sequenceDialog_->sequence();
        if (files.isEmpty()) return;
        struct Finally { // on every way out, also after a file that cannot be loaded
            AddSequenceDialog* dialog;
            ~Finally() { dialog->clearSequence(); }
        } finally{sequenceDialog_};
        s.showGauge(int(files.size()));
        CanvasParams params = canvasParams();
        for (int i = 0; i < files.size(); ++i) {
            {
                OverrideCursor cursor(Qt::BusyCursor);
                const bool wasEmpty = list_.empty();
                AppendPictureFile(ctx_.workspace, ctx_.workImage, files[i].toStdString(), list_, params,
                                  ctx_.state.NextAnimationNumber);
                if (wasEmpty)
                    setGlobalSize(std::min(params.width, kMaxGlobalSize), std::min(params.height, kMaxGlobalSize));
                syncLabels();
            }
            s.setProgress(i + 1);
        }
    });
}

void GifManagerPage::addEmpty() {
    ctx_.commands.run(BusyCursor::AppStarting, [&](CommandScope&) {
        int p = selectedIndex();
        if (p < 0) p = 0;
        if (list_.empty()) setGlobalSize(100, 100);
        const CanvasParams params = canvasParams();
        Raster picture(params.width, params.height, PixelFormat::Bgr24);
        picture.canvas().brush.color = params.background;
        picture.canvas().fillRect(0, 0, params.width, params.height);
        const int n = ctx_.state.NextAnimationNumber;
        ctx_.workspace.writeFrame(FrameKind::Animation, n, [&](const std::filesystem::path& path) {
            ctx_.workImage.saveToBmpFile(path, picture, WriteDurability::System);
        });
        insertEntry(std::min(p, list_.count()), n);
        ++ctx_.state.NextAnimationNumber;
        renderSelected();
    });
}

void GifManagerPage::removeCurrent() {
    if (list_.empty() || selectedIndex() < 0) return;
    ctx_.commands.run(BusyCursor::None, [&](CommandScope&) {
        if (!ctx_.prompts.confirm(tr("This image will be deleted. Are you sure?"))) return;
        OverrideCursor cursor(Qt::BusyCursor);
        const int p = selectedIndex();
        if (p < 0 || p >= list_.count()) return;
        ctx_.workspace.deleteFrame(FrameKind::Animation, list_.frameNumber(p));
        list_.removeAt(p);
        syncLabels();
        if (list_.empty()) {
            showEmptyPreview();
            return;
        }
        selectRow(p == list_.count() ? p - 1 : p);
        renderSelected();
    });
}

void GifManagerPage::removeAll() {
    if (list_.empty()) return;
    ctx_.commands.run(BusyCursor::AppStarting, [&](CommandScope&) {
        if (!ctx_.prompts.confirm(tr("All images will be deleted. Are you sure?"))) return;
        for (int i = 0; i < list_.count(); ++i) ctx_.workspace.deleteFrame(FrameKind::Animation, list_.frameNumber(i));
        list_.clear();
        syncLabels();
        showEmptyPreview();
        setGlobalSize(0, 0);
        {
            const QSignalBlocker bx(offsetX_), by(offsetY_);
            offsetX_->setValue(0);
            offsetY_->setValue(0);
        }
        frameWidth_->setText(QStringLiteral("."));
        frameHeight_->setText(QStringLiteral("."));
        stretchCheck_->setChecked(false);
    });
}

void GifManagerPage::saveImages() {
    ctx_.commands.run(BusyCursor::Hourglass, [&](CommandScope& s) {
        const int count = list_.count();
        if (count == 0) return; // pressed before the enabling tick caught up
        const ExportFormat format = ExportFormatAt(saveFormat_->currentIndex());
        s.showGauge(count - 1);
        QString folder = ctx_.prompts.chooseFolder(tr("Choose a folder"), ctx_.state.LastSaveFolder);
        if (folder.isEmpty()) return;
        if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');

        const Raster first = ExportPreviewFrame(ctx_, FrameKind::Animation, list_.frameNumber(0));
        if (!ctx_.prompts.askSaveOptions(format, first, ctx_.state.exportSettings)) return;

        std::vector<int> numbers;
        std::vector<std::filesystem::path> files;
        for (int i = 0; i < count; ++i) {
            numbers.push_back(list_.frameNumber(i));
            files.push_back(folder.toStdString() + AnimationExportFileName(i + 1, format));
        }
        WriteExportFrames(ctx_, s, FrameKind::Animation, numbers, std::move(files), format);
    });
}

} // namespace kv
