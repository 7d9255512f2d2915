// The animation frame list's edits; positions are checked, as the list controls did.
#include "composer/frame_list.h"

#include "core/errors.h"

#include <utility>

namespace kv {

namespace {
// Raises the list's message with the index: i = 3 with count 3 gives "List index out of bounds
// (3)".
void CheckIndex(int i, int count) {
    if (i < 0 || i >= count) throw KelvoraError("List index out of bounds (" + std::to_string(i) + ")");
}
} // namespace

FrameEntry AnimationFrameList::entry(int i) const {
    CheckIndex(i, count());
    return entries[std::size_t(i)];
}

void AnimationFrameList::insert(int p, int number) {
    // p == count is allowed and appends; only a position outside 0..count reaches CheckIndex,
    // which then always raises.
    if (p < 0 || p > count()) CheckIndex(p, count());
    entries.insert(entries.begin() + p, FrameEntry{number, 0, 0});
    // The label goes at the end, numbered from the label count: with 3 labels it is "Image 4".
    labels.append(labelFor(int(labels.size())));
}

void AnimationFrameList::append(int number, int offX, int offY) {
    entries.push_back(FrameEntry{number, offX, offY});
    labels.append(labelFor(int(labels.size())));
}

void AnimationFrameList::duplicate(int p, int number) {
    CheckIndex(p, count());
    // Copied by value, because the insert below may reallocate entries and leave a reference
    // dangling.
    const FrameEntry original = entries[std::size_t(p)];
    entries.insert(entries.begin() + p, FrameEntry{number, original.offX, original.offY});
    labels.clear();
    // count() already includes the new entry, so 3 rows before give Image1..Image4.
    for (int i = 1; i <= count(); ++i) labels.append(QStringLiteral("Image") + QString::number(i));
}

void AnimationFrameList::swap(int i, int j) {
    CheckIndex(i, count());
    CheckIndex(j, count());
    std::swap(entries[std::size_t(i)], entries[std::size_t(j)]);
}

void AnimationFrameList::removeAt(int p) {
    CheckIndex(p, count());
    // The last label goes whatever p is, so labels stay numbered by row; the check skips an empty
    // label list.
    if (!labels.isEmpty()) labels.removeLast();
    entries.erase(entries.begin() + p);
}

void AnimationFrameList::clear() {
    entries.clear();
    labels.clear();
}

std::vector<int> AnimationFrameList::numbers() const {
    std::vector<int> out;
    for (const FrameEntry& e : entries) out.push_back(e.number);
    return out;
}

std::vector<int> AnimationFrameList::offsetsX() const {
    std::vector<int> out;
    for (const FrameEntry& e : entries) out.push_back(e.offX);
    return out;
}

std::vector<int> AnimationFrameList::offsetsY() const {
    std::vector<int> out;
    for (const FrameEntry& e : entries) out.push_back(e.offY);
    return out;
}

} // namespace kv
