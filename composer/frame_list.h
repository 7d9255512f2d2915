// The animation frame list: one entry (frame number and offsets) per row, beside the
// labels of the visible list, with the insertion rule and the list's own edits.
#pragma once
#include <QString>
#include <QStringList>

#include <vector>

namespace kv {

struct FrameEntry {
    int number = 0; // names the frame file "gf" + number
    int offX = 0;   // top-left corner of the frame on the canvas; may be negative
    int offY = 0;
};

class AnimationFrameList {
public:
    int count() const { return int(entries.size()); }
    bool empty() const { return entries.empty(); }
    // Entry i; a position outside the list raises "List index out of bounds".
    FrameEntry entry(int i) const;
    int frameNumber(int i) const { return entry(i).number; }

    // "Image " + (i + 1): the label every row carries except after Duplicate.
    static QString labelFor(int i) { return QStringLiteral("Image ") + QString::number(i + 1); }

    // Insertion rule: (N, 0, 0) goes in at position p of the entries and a label is
    // appended, so the row at p (whatever its label) now stands for the new frame.
    void insert(int p, int number);
    // Appends (N, x, y) and the next label.
    void append(int number, int offX, int offY);
    // Duplicate: `number` goes in at p carrying p's offsets (the copy comes before its
    // original); every label is rewritten as "Image" + k, without a space.
    void duplicate(int p, int number);
    // Exchanges entries i and j; labels stay.
    void swap(int i, int j);
    // Removes entry p and the last label.
    void removeAt(int p);
    void clear();
    void setOffX(int i, int x) { entries.at(std::size_t(i)).offX = x; }
    void setOffY(int i, int y) { entries.at(std::size_t(i)).offY = y; }

    // The frame numbers and offsets, entry by entry.
    std::vector<int> numbers() const;
    std::vector<int> offsetsX() const;
    std::vector<int> offsetsY() const;

    std::vector<FrameEntry> entries; // one per row, in the list's order
    QStringList labels;              // what the visible list shows, row by row
};

} // namespace kv
