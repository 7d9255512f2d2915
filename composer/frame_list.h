// The animation frame list: the hidden lists NumGif, OffX and OffY (decimal texts) beside
// the labels of the visible list, with the insertion rule and the list's own edits.
#pragma once
#include <QString>
#include <QStringList>

namespace kv {

struct FrameEntry {
    int number = 0; // names the frame file "gf" + number
    int offX = 0;   // top-left corner of the frame on the canvas; may be negative
    int offY = 0;
};

class AnimationFrameList {
public:
    int count() const { return int(NumGif.size()); }
    bool empty() const { return NumGif.isEmpty(); }
    // Entry i with its decimal texts parsed (a text that is no number reads as 0).
    FrameEntry entry(int i) const;
    int frameNumber(int i) const { return entry(i).number; }

    // "Image " + (i + 1): the label every row carries except after Duplicate.
    static QString labelFor(int i) { return QStringLiteral("Image ") + QString::number(i + 1); }

    // Insertion rule: N, "0", "0" go in at position p of the hidden lists and a label is
    // appended, so the row at p (whatever its label) now stands for the new frame.
    void insert(int p, int number);
    // Appends (N, x, y) and the next label at the end of all four lists.
    void append(int number, int offX, int offY);
    // Duplicate: `number` goes in at p carrying p's offsets (the copy comes before its
    // original); every label is rewritten as "Image" + k, without a space.
    void duplicate(int p, int number);
    // Exchanges positions i and j of the hidden lists; labels stay.
    void swap(int i, int j);
    // Removes position p of the hidden lists and the last label.
    void removeAt(int p);
    void clear();
    void setOffX(int i, int x) { OffX[i] = QString::number(x); }
    void setOffY(int i, int y) { OffY[i] = QString::number(y); }

    QStringList NumGif, OffX, OffY; // hidden lists, one decimal text per entry
    QStringList labels;             // what the visible list shows, row by row
};

} // namespace kv
