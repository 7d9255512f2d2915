// ScratchLease: lends the main window's four scratch bitmaps to one transition run as the
// TransitionScratch the renderer takes, and hands them back on every way out.
#pragma once
#include "shell/session_state.h"
#include "transitions/generator.h"

#include <utility>

namespace kv {

class ScratchLease {
public:
    explicit ScratchLease(SessionState& state) : state_(state) { exchange(); }
    ~ScratchLease() { exchange(); }
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;

    TransitionScratch& scratch() { return scratch_; }

private:
    // Swapping moves no pixels, and it cannot throw, so the way back is always open.
    void exchange() noexcept {
        std::swap(state_.fromBitmap, scratch_.fromBitmap);
        std::swap(state_.toBitmap, scratch_.toBitmap);
        std::swap(state_.backBitmap, scratch_.backBitmap);
        std::swap(state_.mixBitmap, scratch_.mixBitmap);
    }

    SessionState& state_;
    TransitionScratch scratch_;
};

} // namespace kv
