// The 24 transition effects: their index (the position in every effect list) and their
// names, shared by the effect lists of the windows and by kelvora-cli.
#pragma once
#include <array>
#include <string_view>

namespace kv {

// The index of an effect in the effect lists; TransitionStep takes it as an int.
enum class TransitionEffect : int {
    CrossDissolve = 0,
    FadeOutIn,
    LeftRight,
    RightLeft,
    UpDown,
    DownUp,
    FromUpLeft,
    FromUpRight,
    FromBottomLeft,
    FromBottomRight,
    MoveLeftRight1,
    MoveLeftRight2,
    MoveRightLeft1,
    MoveRightLeft2,
    MoveUpDown1,
    MoveUpDown2,
    MoveDownUp1,
    MoveDownUp2,
    RandomPoints,
    RandomBoxes,
    Center1,
    Center2,
    CenterZoom1,
    CenterZoom2,
};

constexpr int kTransitionEffectCount = 24;

// The item texts of the effect lists, in index order.
inline constexpr std::array<std::string_view, kTransitionEffectCount> kTransitionEffectNames = {
    "CrossDissolve",  "FadeOutIn",      "LeftRight",      "RightLeft",      "UpDown",
    "DownUp",         "FromUpLeft",     "FromUpRight",    "FromBottomLeft", "FromBottomRight",
    "MoveLeftRight1", "MoveLeftRight2", "MoveRightLeft1", "MoveRightLeft2", "MoveUpDown1",
    "MoveUpDown2",    "MoveDownUp1",    "MoveDownUp2",    "RandomPoints",   "RandomBoxes",
    "Center1",        "Center2",        "CenterZoom1",    "CenterZoom2",
};

// Name of effect `index`; empty for an index outside 0..23.
std::string_view TransitionEffectName(int index);

// Index of the effect called `name` (an exact match first, then one ignoring letter
// case); -1 when there is none.
int TransitionEffectByName(std::string_view name);

} // namespace kv
