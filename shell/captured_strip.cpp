#include "shell/captured_strip.h"

#include "shell/app_context.h"
#include "shell/command_guard.h"
#include "shell/session_state.h"
#include "shell/user_prompts.h"

#include "core/workspace.h"
#include "formats/picture_loader.h"

namespace kv {

CapturedStrip::CapturedStrip(TThumbnailView* view, QObject* parent) : QObject(parent), view_(view) {
    connect(view_, &TThumbnailView::Selected, this, &CapturedStrip::OnSelected);
}

QString CapturedStrip::HintFor(int count) {
    if (count == 0) return QString();
    if (count == 1) return QStringLiteral("1 Image");
    return QString::number(count) + QStringLiteral(" Images");
}

void CapturedStrip::UpdateHint() { view_->setToolTip(HintFor(Count())); }

int CapturedStrip::AddCapturedFrame(const TBitmap& picture) {
    const int n = ctx_->state.NextCapturedNumber;
    ctx_->workspace.WriteFrame(FrameKind::Captured, n,
                               [&](const std::filesystem::path& p) { ctx_->workImage.SaveToFileBMP(p, picture); });
    ++ctx_->state.NextCapturedNumber;
    const int pos = view_->Append();
    view_->SetPicture(pos, picture);
    capImage_.append(QString::number(n));
    UpdateHint();
    return pos;
}

int CapturedStrip::HighestSelected() const {
    for (int i = Count() - 1; i >= 0; --i)
        if (view_->IsSelected(i)) return i;
    return 0;
}

void CapturedStrip::OnSelected(int position) {
    if (!ctx_ || ctx_->window.ActivePage() != PageId::ImagesManager || Count() == 0) return;
    ctx_->state.CurrentCapturedIndex = position;
    emit EditorLoadRequested(position);
}

void CapturedStrip::RemoveClick() {
    ctx_->commands.Run(BusyCursor::None, [&](CommandScope&) {
        const int p = view_->SelectedPosition();
        if (p >= 0 && ctx_->prompts.Confirm(QStringLiteral("Selected image will be deleted. Are you sure?"))) {
            ctx_->workspace.DeleteFrame(FrameKind::Captured, FrameNumber(p));
            view_->Delete(p);
            capImage_.removeAt(p);
            if (ctx_->window.ActivePage() == PageId::ImagesManager && Count() > 0) {
                ctx_->state.CurrentCapturedIndex = 0;
                emit EditorLoadRequested(0);
                view_->Select(0);
            }
            if (Count() == 0) {
                ctx_->state.CurrentCapturedIndex = -1;
                emit EditorEmptyRequested();
            }
        }
        UpdateHint();
    });
}

void CapturedStrip::ClearClick() {
    ctx_->commands.Run(BusyCursor::None, [&](CommandScope&) {
        if (ctx_->prompts.Confirm(QStringLiteral("All images will be removed. Are you sure?"))) {
            for (const QString& n : capImage_) ctx_->workspace.DeleteFrame(FrameKind::Captured, n.toInt());
            view_->Clear();
            capImage_.clear();
            emit EditorEmptyRequested();
            ctx_->state.CurrentCapturedIndex = -1;
        }
        UpdateHint();
    });
}

} // namespace kv
