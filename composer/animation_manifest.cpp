// The animation list's note: a line-based text, written whole and read back strictly.
#include "composer/animation_manifest.h"

#include <charconv>
#include <set>
#include <sstream>

namespace kv {

namespace {

constexpr const char* kFirstLine = "kelvora animation list 1";
constexpr const char* kLastLine = "end";
// Caps frame lines; once this many are read, another frame line matches no case and the read
// fails.
constexpr std::size_t kMaxEntries = 1000000;
constexpr int kMaxDelay = 1000000; // ms; the field takes any number, Save GIF checks the range

// The words of one line, split at single spaces.
std::vector<std::string> Words(const std::string& line) {
    // Splits at every single space, so two spaces give an empty word and a trailing space gives an
    // empty last word, both of which Number rejects. For example, "frame 3 0 0" gives 4 words.
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at <= line.size()) {
        const std::size_t space = line.find(' ', at);
        words.push_back(line.substr(at, space == std::string::npos ? std::string::npos : space - at));
        if (space == std::string::npos) break;
        at = space + 1;
    }
    return words;
}

// A decimal integer in [lo, hi], the whole word.
std::optional<long long> Number(const std::string& word, long long lo, long long hi) {
    // from_chars accepts a leading '-' but no '+', space or fraction. It must consume the whole
    // word, so "12x" fails, and out-of-range values fail through ec.
    long long v = 0;
    const char* end = word.data() + word.size();
    const auto [ptr, ec] = std::from_chars(word.data(), end, v);
    if (word.empty() || ec != std::errc() || ptr != end || v < lo || v > hi) return std::nullopt;
    return v;
}

} // namespace

std::string WriteAnimationManifest(const AnimationManifest& m) {
    std::ostringstream out;
    out << kFirstLine << '\n';
    out << "canvas " << m.canvas.width << ' ' << m.canvas.height << ' ' << m.canvas.background << ' '
        << (m.canvas.stretch ? 1 : 0) << '\n';
    // The per-entry delay below is written only when it differs from this default, which keeps the
    // common case short.
    out << "delay " << m.delayMs << '\n';
    for (std::size_t i = 0; i < m.entries.size(); ++i) {
        const FrameEntry& e = m.entries[i];
        out << "frame " << e.number << ' ' << e.offX << ' ' << e.offY;
        // entryDelays may be shorter than entries; entries past its end get no fourth field and
        // read back with the default. For example, delay 100 and entryDelays {100, 50} write
        // "frame 1 0 0" and "frame 2 0 0 50".
        if (i < m.entryDelays.size() && m.entryDelays[i] != m.delayMs) out << ' ' << m.entryDelays[i];
        out << '\n';
    }
    out << kLastLine << '\n';
    return out.str();
}

std::optional<AnimationManifest> ReadAnimationManifest(const std::string& text, int maxSize, int maxOffset) {
    AnimationManifest m;
    std::istringstream in(text);
    std::string line;
    // The first line must match exactly; canvas and delay may then come in either order, each at
    // most once, mixed with frame lines.
    if (!std::getline(in, line) || line != kFirstLine) return std::nullopt;
    bool canvas = false, delay = false, ended = false;
    std::set<int> numbers;
    while (std::getline(in, line)) {
        if (ended) return std::nullopt; // nothing may follow the end line
        const std::vector<std::string> w = Words(line);
        // The end line must be last. A blank line after it is read as another line and fails the
        // read.
        if (w.size() == 1 && w[0] == kLastLine) {
            ended = true;
        } else if (w.size() == 5 && w[0] == "canvas" && !canvas) {
            const auto width = Number(w[1], 0, maxSize), height = Number(w[2], 0, maxSize);
            const auto colour = Number(w[3], 0, 0xFFFFFF), stretch = Number(w[4], 0, 1);
            if (!width || !height || !colour || !stretch) return std::nullopt;
            m.canvas = {int(*width), int(*height), Rgb(*colour), *stretch == 1};
            canvas = true;
        } else if (w.size() == 2 && w[0] == "delay" && !delay) {
            const auto ms = Number(w[1], 0, kMaxDelay);
            if (!ms) return std::nullopt;
            m.delayMs = int(*ms);
            delay = true;
        } else if ((w.size() == 4 || w.size() == 5) && w[0] == "frame" && m.entries.size() < kMaxEntries) {
            const auto n = Number(w[1], 0, 999999999), x = Number(w[2], -maxOffset, maxOffset),
                       y = Number(w[3], -maxOffset, maxOffset);
            // A repeated frame number rejects the whole text.
            if (!n || !x || !y || !numbers.insert(int(*n)).second) return std::nullopt;
            const auto d = w.size() == 5 ? Number(w[4], 0, kMaxDelay) : std::optional<long long>(-1);
            if (!d) return std::nullopt;
            m.entries.push_back({int(*n), int(*x), int(*y)});
            m.entryDelays.push_back(int(*d)); // -1: the note's delay, filled in at the end
        } else {
            return std::nullopt;
        }
    }
    // All three of end, canvas and delay are required.
    if (!ended || !canvas || !delay) return std::nullopt;
    bool own = false;
    // Entries without their own delay take the note's delay. If none had their own, entryDelays is
    // emptied, so a plain list reads back with no per-entry delays. For example, delay 100 with
    // fields {none, 50} gives {100, 50}.
    for (int& d : m.entryDelays) {
        own = own || d >= 0;
        if (d < 0) d = m.delayMs;
    }
    if (!own) m.entryDelays.clear();
    return m;
}

} // namespace kv
