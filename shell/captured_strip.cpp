// CapturedStrip: the thumbnails of captured frames with their numbers, Remove, Clear
// and the hint.
#include "shell/captured_strip.h"

#include "shell/app_context.h"
#include "shell/command_guard.h"
#include "shell/frame_export_command.h"
#include "shell/job_runner.h"
#include "shell/strip_history.h"
#include "shell/session_state.h"
#include "shell/user_prompts.h"

#include "core/workspace.h"
#include "formats/picture_loader.h"

#include <QDir>
#include <QSignalBlocker>
#include <QUndoStack>

#include <algorithm>
#include <numeric>

namespace kv {

// onSelected ignores selections until ctx_ has been set.
CapturedStrip::CapturedStrip(ThumbnailStrip* view, QObject* parent) : QObject(parent), view_(view) {
    connect(view_, &ThumbnailStrip::selected, this, &CapturedStrip::onSelected);
}

// 0 gives an empty tool tip, 1 gives "1 Image", 5 gives "5 Images".
QString CapturedStrip::hintFor(int count) {
    if (count == 0) return QString();
    if (count == 1) return QStringLiteral("1 Image");
    return QString::number(count) + QStringLiteral(" Images");
}

void CapturedStrip::updateHint() { view_->setToolTip(hintFor(count())); }

// The number comes from the session counter, so a new frame never reuses the number of a removed
// one. The file is written before the counter advances; the add command places the frame at
// count(), so the last position is returned.
int CapturedStrip::addCapturedFrame(const Raster& picture) {
    const int n = ctx_->state.nextCapturedNumber;
    ctx_->workspace.writeFrame(FrameKind::Captured, n,
                               [&](const std::filesystem::path& p) { ctx_->workImage.saveToBmpFile(p, picture); });
    ++ctx_->state.nextCapturedNumber;
    appendWrittenFrames({n}, {ThumbnailStrip::MakeThumbnail(picture)});
    return count() - 1;
}

// Positions follow the current end; a number without a thumbnail gets a null image. Pushing onto
// the undo stack runs the command's redo, which performs the insertion.
void CapturedStrip::appendWrittenFrames(const std::vector<int>& numbers, const std::vector<QImage>& thumbnails) {
    if (numbers.empty()) return;
    std::vector<AddFramesCommand::Added> added;
    for (std::size_t i = 0; i < numbers.size(); ++i)
        added.push_back({count() + int(i), numbers[i], i < thumbnails.size() ? thumbnails[i] : QImage()});
    ctx_->undo.push(new AddFramesCommand(*this, std::move(added)));
}

// Linear search; -1 when the number is not in the strip.
int CapturedStrip::positionOf(int number) const {
    const auto it = std::find(capturedNumbers_.begin(), capturedNumbers_.end(), number);
    return it == capturedNumbers_.end() ? -1 : int(it - capturedNumbers_.begin());
}

// Bypasses the undo stack; a restored frame has a delay of 0.
void CapturedStrip::restoreCapturedFrame(int n, const Raster& picture) {
    const int pos = view_->append();
    view_->setPicture(pos, picture);
    capturedNumbers_.push_back(n);
    delaysMs_.push_back(0);
    updateHint();
}

void CapturedStrip::appendRecordedFrame(int n, const QImage& thumbnail, int delayMs) {
    const int pos = view_->append();
    view_->setThumbnail(pos, thumbnail);
    capturedNumbers_.push_back(n);
    delaysMs_.push_back(delayMs);
    updateHint();
}

void CapturedStrip::setDelayMs(int position, int delayMs) {
    // Positions out of range are ignored.
    if (position >= 0 && std::size_t(position) < delaysMs_.size()) delaysMs_[std::size_t(position)] = delayMs;
}

Workspace& CapturedStrip::workspace() { return ctx_->workspace; }

// The view, capturedNumbers_ and delaysMs_ are parallel sequences and must gain and lose entries
// together. Position is clamped to 0..count(), so count() appends. The hint is not updated here.
void CapturedStrip::insertEntry(int position, int number, const QImage& thumbnail, int delayMs) {
    position = std::clamp(position, 0, count());
    view_->insertAt(position, thumbnail);
    capturedNumbers_.insert(capturedNumbers_.begin() + position, number);
    delaysMs_.insert(delaysMs_.begin() + position, delayMs);
}

// The thumbnail is returned so the entry can be inserted again; an out-of-range position gives a
// null image.
QImage CapturedStrip::takeEntry(int position) {
    if (position < 0 || position >= count()) return QImage();
    QImage thumbnail = view_->thumbnail(position);
    view_->deleteAt(position);
    capturedNumbers_.erase(capturedNumbers_.begin() + position);
    delaysMs_.erase(delaysMs_.begin() + position);
    return thumbnail;
}

// Number and delay are read before takeEntry shifts the later entries. `to` counts positions after
// the removal: moving 1 to 3 in five entries leaves the frame at position 3. The selection is
// restored with signals blocked so onSelected does not reload the editor.
void CapturedStrip::moveEntry(int from, int to) {
    if (from < 0 || from >= count() || to < 0 || to >= count() || from == to) return;
    const bool wasSelected = view_->selectedPosition() == from;
    const int number = frameNumber(from);
    const int delay = delayMs(from);
    const QImage thumbnail = takeEntry(from);
    insertEntry(to, number, thumbnail, delay);
    if (wasSelected) {
        const QSignalBlocker quiet(view_);
        view_->select(to);
    }
}

void CapturedStrip::beforeHistoryChange() {
    // A job reading or writing captured frames would meet a strip it did not start with.
    if (framesInUse_ && ctx_->jobs.busy()) ctx_->jobs.cancelAndWait();
}

// With an empty strip the editor is emptied only if something was current. Otherwise a current
// index past the end is clamped: 4 with three frames becomes 2, and the editor reloads only on the
// Images Manager page.
void CapturedStrip::afterHistoryChange() {
    updateHint();
    if (count() == 0) {
        if (ctx_->state.currentCapturedIndex != -1) {
            ctx_->state.currentCapturedIndex = -1;
            emit editorEmptyRequested();
        }
        return;
    }
    int& current = ctx_->state.currentCapturedIndex;
    if (current >= count()) current = count() - 1;
    if (current >= 0 && ctx_->window.activePage() == PageId::ImagesManager) emit editorLoadRequested(current);
}

bool CapturedStrip::startFramesJob(const QString& title, std::function<void(JobProgress&)> work,
                                   std::function<void()> finish) {
    // framesInUse_ is set only if the job started; the single-shot connection clears it on the
    // next finished signal. While it is set, remove, clear, move and save return at once.
    if (!ctx_->jobs.start(title, std::move(work), std::move(finish))) return false;
    framesInUse_ = true;
    emit framesInUseChanged(true);
    connect(&ctx_->jobs, &JobRunner::finished, this, [this] {
        framesInUse_ = false;
        emit framesInUseChanged(false);
    }, Qt::SingleShotConnection);
    return true;
}

// Scans from the end; 0 when nothing is selected.
int CapturedStrip::highestSelected() const {
    for (int i = count() - 1; i >= 0; --i)
        if (view_->isSelected(i)) return i;
    return 0;
}

void CapturedStrip::onSelected(int position) {
    if (!ctx_ || ctx_->window.activePage() != PageId::ImagesManager || count() == 0) return;
    ctx_->state.currentCapturedIndex = position;
    emit editorLoadRequested(position);
}

// After a confirmed delete on the Images Manager page, the editor and the selection go to the
// first frame.
void CapturedStrip::remove() {
    if (framesInUse_) return;
    ctx_->commands.run(BusyCursor::None, [&](CommandScope&) {
        const int p = view_->selectedPosition();
        if (p >= 0 && ctx_->prompts.confirm(tr("Selected image will be deleted. Are you sure?"))) {
            ctx_->undo.push(new RemoveFramesCommand(*this, {p}, RemoveFramesCommand::Kind::Delete));
            if (ctx_->window.activePage() == PageId::ImagesManager && count() > 0) {
                ctx_->state.currentCapturedIndex = 0;
                emit editorLoadRequested(0);
                view_->select(0);
            }
        }
        updateHint();
    });
}

void CapturedStrip::clearFrames() {
    if (framesInUse_) return;
    ctx_->commands.run(BusyCursor::None, [&](CommandScope&) {
        if (ctx_->prompts.confirm(tr("All images will be removed. Are you sure?"))) {
            // Positions 0 to count() − 1; an empty strip pushes no command but still empties the
            // editor.
            std::vector<int> all(static_cast<std::size_t>(count()));
            std::iota(all.begin(), all.end(), 0);
            if (!all.empty()) ctx_->undo.push(new RemoveFramesCommand(*this, std::move(all), RemoveFramesCommand::Kind::Clear));
            emit editorEmptyRequested();
            ctx_->state.currentCapturedIndex = -1;
        }
        updateHint();
    });
}

void CapturedStrip::moveSelected(int by) {
    if (framesInUse_) return;
    const int from = view_->selectedPosition();
    // A negative `by` moves left: selected 2, by −1 gives 1. Nothing selected gives from −1, and
    // nothing moves.
    const int to = from + by;
    if (from < 0 || to < 0 || to >= count()) return;
    ctx_->undo.push(new MoveFrameCommand(*this, from, to));
}

void CapturedStrip::saveFrames(ExportFormat format, const QString& fileName) {
    if (framesInUse_) return;
    ctx_->commands.run(BusyCursor::None, [&](CommandScope&) {
        const int frames = count();
        if (frames == 0) return; // pressed before the enabling tick caught up
        const QString chosen = ctx_->prompts.chooseFolder(tr("Select folder"), ctx_->state.lastSaveFolder);
        // Only a folder rooted in the local file system: a relative path or a URL would
        // write somewhere the user did not choose, and "//host/share" names a network share.
        if (chosen.isEmpty() || !chosen.startsWith(QLatin1Char('/')) || chosen.startsWith(QStringLiteral("//")) ||
            !QDir::isAbsolutePath(chosen))
            return;
        // The chosen folder is remembered, without a trailing slash so the join below adds exactly
        // one: "/tmp/out/" becomes "/tmp/out".
        ctx_->state.lastSaveFolder = chosen;
        QString& folder = ctx_->state.lastSaveFolder;
        if (folder.endsWith(QLatin1Char('/'))) folder.chop(1);

        // The options dialog previews the first frame in strip order.
        const Raster first = ExportPreviewFrame(*ctx_, FrameKind::Captured, frameNumber(0));
        if (!ctx_->prompts.askSaveOptions(format, first, ctx_->state.exportSettings)) return;

        std::vector<int> numbers;
        std::vector<std::filesystem::path> files;
        const std::string field = fileName.toStdString();
        for (int k = 0; k < frames; ++k) {
            numbers.push_back(frameNumber(k));
            // Files are numbered 1, 2, … by strip position, not by frame number.
            files.push_back((folder + QLatin1Char('/')).toStdString() + CapturedExportFileName(field, k + 1, format));
        }
        // The export runs through startFramesJob, so framesInUse_ guards the strip until the job
        // finishes.
        StartExportFramesJob(*ctx_, FrameKind::Captured, std::move(numbers), std::move(files), format,
                             [this](const QString& title, JobRunner::Work work, JobRunner::Finish finish) {
                                 return startFramesJob(title, std::move(work), std::move(finish));
                             });
    });
}

} // namespace kv
