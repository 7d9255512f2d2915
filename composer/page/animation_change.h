// One change of the animation on the undo stack: the animation before and after it, as
// snapshots (frames are shared, so a step costs the entries only).
#pragma once
#include "composer/animation_model.h"

#include <QUndoCommand>

namespace kv {

class AnimationChange : public QUndoCommand {
public:
    // Changes that follow each other with the same non-negative `mergeId` (typing a delay)
    // become one step.
    AnimationChange(AnimationModel& model, const QString& text, AnimationSnapshot before, AnimationSnapshot after,
                    int mergeId = -1)
        : QUndoCommand(text), model_(model), before_(std::move(before)), after_(std::move(after)), mergeId_(mergeId) {}

    // The change was made already when the command is pushed: the first redo does nothing.
    void redo() override {
        if (done_) model_.restore(after_);
        done_ = true;
    }
    void undo() override { model_.restore(before_); }
    int id() const override { return mergeId_; }
    bool mergeWith(const QUndoCommand* other) override {
        const auto* o = static_cast<const AnimationChange*>(other);
        after_ = o->after_;
        setText(o->text());
        return true;
    }

private:
    AnimationModel& model_;
    AnimationSnapshot before_, after_;
    int mergeId_;
    bool done_ = false;
};

} // namespace kv
