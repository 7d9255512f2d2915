// The undo history of the captured-frames strip: frames added (Capture, a captured
// range), removed (Remove, Clear), moved, and given new pixels (Apply, Apply all). Each
// command holds the frame files it took out in FrameStashes, so undo brings back exactly
// the bytes that were there. Pushing a command does its change (a first redo), except an
// edit, which is in place already when its command is pushed.
#pragma once
#include "shell/frame_stash.h"

#include <QImage>
#include <QString>
#include <QUndoCommand>

#include <vector>

namespace kv {

class CapturedStrip;

class AddFramesCommand : public QUndoCommand {
public:
    struct Added {
        int position = 0;
        int number = 0; // its file is in the workspace when the command is pushed
        QImage thumbnail;
        int delayMs = 0; // as recorded; kept over undo and redo
    };
    AddFramesCommand(CapturedStrip& strip, std::vector<Added> frames);
    void undo() override;
    void redo() override;

private:
    CapturedStrip& strip_;
    std::vector<Added> frames_;
    std::vector<FrameStash> stashes_;
};

class RemoveFramesCommand : public QUndoCommand {
public:
    enum class Kind { Delete, Clear };
    RemoveFramesCommand(CapturedStrip& strip, std::vector<int> positions, Kind kind);
    void undo() override;
    void redo() override;

private:
    struct Removed {
        int position = 0;
        int number = 0;
        QImage thumbnail;
        int delayMs = 0;
    };
    CapturedStrip& strip_;
    std::vector<int> positions_; // ascending
    std::vector<Removed> removed_;
    std::vector<FrameStash> stashes_;
};

class MoveFrameCommand : public QUndoCommand {
public:
    MoveFrameCommand(CapturedStrip& strip, int from, int to);
    void undo() override;
    void redo() override;

private:
    CapturedStrip& strip_;
    int from_, to_;
};

class EditFramesCommand : public QUndoCommand {
public:
    struct Edited {
        int number = 0;
        FrameStash other; // the frame file from before the edit
        QImage otherThumbnail;
    };
    // `toolName` names the edit ("Resample"); the edit is in place already.
    EditFramesCommand(CapturedStrip& strip, std::vector<Edited> frames, const QString& toolName);
    void undo() override;
    void redo() override;

private:
    void exchange();
    CapturedStrip& strip_;
    std::vector<Edited> frames_;
    bool inPlace_ = true;
};

// "Delete 1 frame", "Delete 3 frames" and the like.
QString FramesText(const char* one, const char* many, int count);

} // namespace kv
