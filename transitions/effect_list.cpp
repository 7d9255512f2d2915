// Lookup in the table of effect names.
#include "transitions/effect_list.h"

#include <cctype>

namespace kv {

std::string_view TransitionEffectName(int index) {
    if (index < 0 || index >= kTransitionEffectCount) return {};
    return kTransitionEffectNames[std::size_t(index)];
}

// Every name is first tried for an exact match, and only when none matches is the table searched
// again ignoring case, so an exact name is preferred to an earlier entry that matches only
// ignoring case.
int TransitionEffectByName(std::string_view name) {
    for (int i = 0; i < kTransitionEffectCount; ++i)
        if (kTransitionEffectNames[std::size_t(i)] == name) return i;
    // Strings of different length never match; each byte is cast to unsigned char before
    // std::tolower, since a negative char value would be outside tolower's range.
    auto sameIgnoringCase = [](std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
                return false;
        return true;
    };
    for (int i = 0; i < kTransitionEffectCount; ++i)
        if (sameIgnoringCase(kTransitionEffectNames[std::size_t(i)], name)) return i;
    return -1;
}

} // namespace kv
