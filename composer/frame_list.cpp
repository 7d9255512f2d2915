// The animation frame list's edits; positions are checked, as the list controls did.
#include "composer/frame_list.h"

#include "core/errors.h"

namespace kv {

namespace {
void CheckIndex(int i, int count) {
    if (i < 0 || i >= count) throw KelvoraError("List index out of bounds (" + std::to_string(i) + ")");
}
} // namespace

FrameEntry AnimationFrameList::entry(int i) const {
    CheckIndex(i, count());
    return {NumGif[i].toInt(), OffX[i].toInt(), OffY[i].toInt()};
}

void AnimationFrameList::insert(int p, int number) {
    if (p < 0 || p > count()) CheckIndex(p, count());
    NumGif.insert(p, QString::number(number));
    OffX.insert(p, QStringLiteral("0"));
    OffY.insert(p, QStringLiteral("0"));
    labels.append(labelFor(int(labels.size())));
}

void AnimationFrameList::append(int number, int offX, int offY) {
    NumGif.append(QString::number(number));
    OffX.append(QString::number(offX));
    OffY.append(QString::number(offY));
    labels.append(labelFor(int(labels.size())));
}

void AnimationFrameList::duplicate(int p, int number) {
    CheckIndex(p, count());
    NumGif.insert(p, QString::number(number));
    OffX.insert(p, OffX[p]);
    OffY.insert(p, OffY[p]);
    labels.clear();
    for (int i = 1; i <= count(); ++i) labels.append(QStringLiteral("Image") + QString::number(i));
}

void AnimationFrameList::swap(int i, int j) {
    CheckIndex(i, count());
    CheckIndex(j, count());
    NumGif.swapItemsAt(i, j);
    OffX.swapItemsAt(i, j);
    OffY.swapItemsAt(i, j);
}

void AnimationFrameList::removeAt(int p) {
    CheckIndex(p, count());
    if (!labels.isEmpty()) labels.removeLast();
    NumGif.removeAt(p);
    OffX.removeAt(p);
    OffY.removeAt(p);
}

void AnimationFrameList::clear() {
    NumGif.clear();
    OffX.clear();
    OffY.clear();
    labels.clear();
}

} // namespace kv
