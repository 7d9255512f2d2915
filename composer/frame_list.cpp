// The animation frame list's edits; positions are checked, as the list controls did.
#include "composer/frame_list.h"

#include "core/errors.h"

namespace kv {

namespace {
void CheckIndex(int i, int count) {
    if (i < 0 || i >= count) throw EKelvora("List index out of bounds (" + std::to_string(i) + ")");
}
} // namespace

FrameEntry AnimationFrameList::Entry(int i) const {
    CheckIndex(i, Count());
    return {NumGif[i].toInt(), OffX[i].toInt(), OffY[i].toInt()};
}

void AnimationFrameList::Insert(int p, int number) {
    if (p < 0 || p > Count()) CheckIndex(p, Count());
    NumGif.insert(p, QString::number(number));
    OffX.insert(p, QStringLiteral("0"));
    OffY.insert(p, QStringLiteral("0"));
    Labels.append(LabelFor(int(Labels.size())));
}

void AnimationFrameList::Append(int number, int offX, int offY) {
    NumGif.append(QString::number(number));
    OffX.append(QString::number(offX));
    OffY.append(QString::number(offY));
    Labels.append(LabelFor(int(Labels.size())));
}

void AnimationFrameList::Duplicate(int p, int number) {
    CheckIndex(p, Count());
    NumGif.insert(p, QString::number(number));
    OffX.insert(p, OffX[p]);
    OffY.insert(p, OffY[p]);
    Labels.clear();
    for (int i = 1; i <= Count(); ++i) Labels.append(QStringLiteral("Image") + QString::number(i));
}

void AnimationFrameList::Swap(int i, int j) {
    CheckIndex(i, Count());
    CheckIndex(j, Count());
    NumGif.swapItemsAt(i, j);
    OffX.swapItemsAt(i, j);
    OffY.swapItemsAt(i, j);
}

void AnimationFrameList::RemoveAt(int p) {
    CheckIndex(p, Count());
    if (!Labels.isEmpty()) Labels.removeLast();
    NumGif.removeAt(p);
    OffX.removeAt(p);
    OffY.removeAt(p);
}

void AnimationFrameList::Clear() {
    NumGif.clear();
    OffX.clear();
    OffY.clear();
    Labels.clear();
}

} // namespace kv
