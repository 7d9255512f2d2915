// The undo commands of the captured-frames strip.
#include "shell/strip_history.h"

#include "shell/captured_strip.h"

#include <QCoreApplication>
#include <algorithm>

namespace kv {

// Picks the singular text only for a count of exactly 1; any other count, 0 included, takes the
// plural with %1 replaced, e.g. 3 gives "Delete 3 frames".
QString FramesText(const char* one, const char* many, int count) {
    return count == 1 ? QCoreApplication::translate("StripHistory", one)
                      : QCoreApplication::translate("StripHistory", many).arg(count);
}

AddFramesCommand::AddFramesCommand(CapturedStrip& strip, std::vector<Added> frames)
    : strip_(strip), frames_(std::move(frames)) {
    setText(FramesText("Capture 1 frame", "Capture %1 frames", int(frames_.size())));
    // One stash per added frame, at the same index as frames_; each starts empty because the frame
    // file is still in the workspace when the command is pushed.
    for (std::size_t i = 0; i < frames_.size(); ++i) stashes_.emplace_back(strip.workspace(), strip.stashBudget());
}

void AddFramesCommand::redo() {
    strip_.beforeHistoryChange();
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        const Added& a = frames_[i];
        // On the first redo the stash is empty and the file stays where capture wrote it; after an
        // undo the stash holds the file, and putBack restores those bytes before the entry
        // returns.
        if (!stashes_[i].empty()) stashes_[i].putBack(FrameKind::Captured, a.number);
        // Inserting in list order means each position counts the frames inserted before it, which
        // is why undo walks the list backwards.
        strip_.insertEntry(a.position, a.number, a.thumbnail, a.delayMs);
    }
    strip_.afterHistoryChange();
}

void AddFramesCommand::undo() {
    strip_.beforeHistoryChange();
    // Last to first, so each position names the same entry that the forward inserts of redo
    // created.
    for (std::size_t i = frames_.size(); i-- > 0;) {
        Added& a = frames_[i];
        // The delay is read back before the entry goes, so a delay changed while the frame was in
        // the strip survives a later redo.
        a.delayMs = strip_.delayMs(a.position);
        strip_.takeEntry(a.position);
        stashes_[i].takeFrom(FrameKind::Captured, a.number);
    }
    strip_.afterHistoryChange();
}

RemoveFramesCommand::RemoveFramesCommand(CapturedStrip& strip, std::vector<int> positions, Kind kind)
    : strip_(strip), positions_(std::move(positions)) {
    // Sorting and dropping duplicates turns {3, 1, 3} into {1, 3}, so one position is never
    // removed twice and redo can walk the positions from the highest down.
    std::sort(positions_.begin(), positions_.end());
    positions_.erase(std::unique(positions_.begin(), positions_.end()), positions_.end());
    const int n = int(positions_.size());
    setText(kind == Kind::Clear ? FramesText("Clear 1 frame", "Clear %1 frames", n)
                                : FramesText("Delete 1 frame", "Delete %1 frames", n));
}

void RemoveFramesCommand::redo() {
    strip_.beforeHistoryChange();
    // Cleared so that a redo after an undo records the frames afresh.
    removed_.clear();
    stashes_.clear();
    // Highest position first, so taking out an entry never shifts a lower position still to be
    // taken: {1, 3} removes 3, then 1.
    for (auto p = positions_.rbegin(); p != positions_.rend(); ++p) {
        // Positions outside the strip at redo time are skipped, so removed_ can hold fewer records
        // than positions_.
        if (*p < 0 || *p >= strip_.count()) continue;
        Removed r;
        r.position = *p;
        r.number = strip_.frameNumber(*p);
        r.delayMs = strip_.delayMs(*p);
        r.thumbnail = strip_.takeEntry(*p);
        FrameStash stash(strip_.workspace(), strip_.stashBudget());
        stash.takeFrom(FrameKind::Captured, r.number);
        removed_.push_back(std::move(r));
        stashes_.push_back(std::move(stash));
    }
    strip_.afterHistoryChange();
}

void RemoveFramesCommand::undo() {
    strip_.beforeHistoryChange();
    // Taken out from the last position to the first: put back from the first.
    for (std::size_t i = removed_.size(); i-- > 0;) {
        const Removed& r = removed_[i];
        stashes_[i].putBack(FrameKind::Captured, r.number);
        // removed_ runs from high to low, so {1, 3} gives [3, 1]; going backwards inserts 1, then
        // 3, each at a position that is valid by then.
        strip_.insertEntry(r.position, r.number, r.thumbnail, r.delayMs);
    }
    // The files are back in the workspace, so the records and stashes are dropped; the next redo
    // builds new ones.
    removed_.clear();
    stashes_.clear();
    strip_.afterHistoryChange();
}

MoveFrameCommand::MoveFrameCommand(CapturedStrip& strip, int from, int to) : strip_(strip), from_(from), to_(to) {
    setText(QCoreApplication::translate("StripHistory", "Move frame"));
}

void MoveFrameCommand::redo() {
    strip_.beforeHistoryChange();
    strip_.moveEntry(from_, to_);
    strip_.afterHistoryChange();
}

void MoveFrameCommand::undo() {
    strip_.beforeHistoryChange();
    strip_.moveEntry(to_, from_);
    strip_.afterHistoryChange();
}

EditFramesCommand::EditFramesCommand(CapturedStrip& strip, std::vector<Edited> frames, const QString& toolName)
    : strip_(strip), frames_(std::move(frames)) {
    const int n = int(frames_.size());
    // The edit's own name leads the text, e.g. "Resample 3 frames".
    setText(n == 1 ? QCoreApplication::translate("StripHistory", "%1 1 frame").arg(toolName)
                   : QCoreApplication::translate("StripHistory", "%1 %2 frames").arg(toolName).arg(n));
}

void EditFramesCommand::exchange() {
    strip_.beforeHistoryChange();
    for (Edited& e : frames_) {
        // Exchanging the stashed file with the workspace file makes the same step serve as both
        // undo and redo.
        e.other.swapWith(FrameKind::Captured, e.number);
        // Looked up by number because the frame may have moved since the edit; a frame no longer
        // in the strip still has its file exchanged but has no thumbnail to update.
        const int position = strip_.positionOf(e.number);
        if (position < 0) continue;
        // The thumbnail on screen and the stored one trade places, like the files.
        QImage shown = strip_.view()->thumbnail(position);
        strip_.view()->setThumbnail(position, e.otherThumbnail);
        e.otherThumbnail = std::move(shown);
    }
    strip_.afterHistoryChange();
}

void EditFramesCommand::redo() {
    // The push makes a first redo, but the edit is already done, so that call only clears the
    // flag; every later redo exchanges.
    if (inPlace_) {
        inPlace_ = false;
        return;
    }
    exchange();
}

void EditFramesCommand::undo() { exchange(); }

} // namespace kv
