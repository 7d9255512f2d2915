// CapturedStrip: the thumbnails of captured frames with their numbers, Remove, Clear
// and the hint.
#include "shell/captured_strip.h"

#include "shell/app_context.h"
#include "shell/command_guard.h"
#include "shell/frame_export_command.h"
#include "shell/session_state.h"
#include "shell/user_prompts.h"

#include "core/workspace.h"
#include "formats/picture_loader.h"

#include <QApplication>
#include <QDir>

namespace kv {

CapturedStrip::CapturedStrip(ThumbnailStrip* view, QObject* parent) : QObject(parent), view_(view) {
    connect(view_, &ThumbnailStrip::selected, this, &CapturedStrip::onSelected);
}

QString CapturedStrip::hintFor(int count) {
    if (count == 0) return QString();
    if (count == 1) return QStringLiteral("1 Image");
    return QString::number(count) + QStringLiteral(" Images");
}

void CapturedStrip::updateHint() { view_->setToolTip(hintFor(count())); }

int CapturedStrip::addCapturedFrame(const Raster& picture) {
    const int n = ctx_->state.NextCapturedNumber;
    ctx_->workspace.writeFrame(FrameKind::Captured, n,
                               [&](const std::filesystem::path& p) { ctx_->workImage.saveToBmpFile(p, picture); });
    ++ctx_->state.NextCapturedNumber;
    const int pos = view_->append();
    view_->setPicture(pos, picture);
    capturedNumbers_.push_back(n);
    updateHint();
    return pos;
}

void CapturedStrip::restoreCapturedFrame(int n, const Raster& picture) {
    const int pos = view_->append();
    view_->setPicture(pos, picture);
    capturedNumbers_.push_back(n);
    updateHint();
}

int CapturedStrip::highestSelected() const {
    for (int i = count() - 1; i >= 0; --i)
        if (view_->isSelected(i)) return i;
    return 0;
}

void CapturedStrip::onSelected(int position) {
    if (!ctx_ || ctx_->window.activePage() != PageId::ImagesManager || count() == 0) return;
    ctx_->state.CurrentCapturedIndex = position;
    emit editorLoadRequested(position);
}

void CapturedStrip::remove() {
    ctx_->commands.run(BusyCursor::None, [&](CommandScope&) {
        const int p = view_->selectedPosition();
        if (p >= 0 && ctx_->prompts.confirm(tr("Selected image will be deleted. Are you sure?"))) {
            ctx_->workspace.deleteFrame(FrameKind::Captured, frameNumber(p));
            view_->deleteAt(p);
            capturedNumbers_.erase(capturedNumbers_.begin() + p);
            if (ctx_->window.activePage() == PageId::ImagesManager && count() > 0) {
                ctx_->state.CurrentCapturedIndex = 0;
                emit editorLoadRequested(0);
                view_->select(0);
            }
            if (count() == 0) {
                ctx_->state.CurrentCapturedIndex = -1;
                emit editorEmptyRequested();
            }
        }
        updateHint();
    });
}

void CapturedStrip::clearFrames() {
    ctx_->commands.run(BusyCursor::None, [&](CommandScope&) {
        if (ctx_->prompts.confirm(tr("All images will be removed. Are you sure?"))) {
            for (const int n : capturedNumbers_) ctx_->workspace.deleteFrame(FrameKind::Captured, n);
            view_->clear();
            capturedNumbers_.clear();
            emit editorEmptyRequested();
            ctx_->state.CurrentCapturedIndex = -1;
        }
        updateHint();
    });
}

void CapturedStrip::saveFrames(ExportFormat format, const QString& fileName) {
    ctx_->commands.run(BusyCursor::None, [&](CommandScope& scope) {
        const int frames = count();
        if (frames == 0) return; // pressed before the enabling tick caught up
        const QString chosen = ctx_->prompts.chooseFolder(tr("Select folder"), ctx_->state.LastSaveFolder);
        // Only a folder rooted in the local file system: a relative path or a URL would
        // write somewhere the user did not choose, and "//host/share" names a network share.
        if (chosen.isEmpty() || !chosen.startsWith(QLatin1Char('/')) || chosen.startsWith(QStringLiteral("//")) ||
            !QDir::isAbsolutePath(chosen))
            return;
        ctx_->state.LastSaveFolder = chosen;
        scope.showGauge(frames);
        struct Hourglass {
            const bool gui = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
            Hourglass() {
                if (gui) QApplication::setOverrideCursor(Qt::WaitCursor);
            }
            ~Hourglass() {
                if (gui) QApplication::restoreOverrideCursor();
            }
        } hourglass;
        QString& folder = ctx_->state.LastSaveFolder;
        if (folder.endsWith(QLatin1Char('/'))) folder.chop(1);

        const Raster first = ExportPreviewFrame(*ctx_, FrameKind::Captured, frameNumber(0));
        if (!ctx_->prompts.askSaveOptions(format, first, ctx_->state.exportSettings)) return;

        std::vector<int> numbers;
        std::vector<std::filesystem::path> files;
        const std::string field = fileName.toStdString();
        for (int k = 0; k < frames; ++k) {
            numbers.push_back(frameNumber(k));
            files.push_back((folder + QLatin1Char('/')).toStdString() + CapturedExportFileName(field, k + 1, format));
        }
        WriteExportFrames(*ctx_, scope, FrameKind::Captured, numbers, std::move(files), format);
    });
}

} // namespace kv
