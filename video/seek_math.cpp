// The video page's arithmetic and texts.
#include "video/seek_math.h"

#include <QLocale>
#include <QTime>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace kv {

// Rounds by adding half the divisor to the magnitude: 7 * 1 / 2 gives (14 + 2) / 4 = 4, and -7 * 1
// / 2 gives -4; results beyond 64 bits saturate to INT64_MAX or INT64_MIN.
std::int64_t MulDiv(std::int64_t a, std::int64_t b, std::int64_t c) {
    if (c == 0) return -1;
    __int128 p = __int128(a) * b;
    const bool negative = (p < 0) != (c < 0);
    __int128 ap = p < 0 ? -p : p;
    __int128 ac = c < 0 ? -__int128(c) : __int128(c);
    __int128 q = (ap * 2 + ac) / (ac * 2);
    if (negative) q = -q;
    if (q > INT64_MAX) return INT64_MAX;
    if (q < INT64_MIN) return INT64_MIN;
    return std::int64_t(q);
}

int ThumbPositionFor(std::int64_t c, std::int64_t d, int minimum, int maximum) {
    // A zero duration makes MulDiv return -1, which clamps to minimum. Example: c = 1000, d = 2500
    // on 0..10000 gives 4000.
    const std::int64_t p = std::int64_t(minimum) + MulDiv(c, std::int64_t(maximum) - minimum, d);
    return int(std::clamp<std::int64_t>(p, minimum, std::max(minimum, maximum)));
}

std::optional<std::int64_t> SeekTargetFor(int v, int minimum, int maximum, std::int64_t d) {
    if (maximum == minimum) return std::nullopt;
    v = std::clamp(v, std::min(minimum, maximum), std::max(minimum, maximum));
    // Example: v = 4000 on 0..10000 with d = 2500 gives 4000 * 2500 / 10000 = 1000.
    const __int128 t = __int128(std::int64_t(v) - minimum) * d / (std::int64_t(maximum) - minimum);
    return std::int64_t(t);
}

std::string VolumeLabelText(int position, int maximum) {
    const double pct = maximum != 0 ? double(position) * 100.0 / maximum : 0.0;
    return "Volume (" + std::to_string(std::int64_t(std::nearbyint(pct))) + "%)";
}

GotoFrame CheckGotoFrame(const std::string& fieldText, int maximum) {
    // Decimal only, optional sign; anything else (or out of 32-bit range) reads as 1.
    int n = 1;
    const char* s = fieldText.c_str();
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(s, &end, 10);
    // strtoll skips leading whitespace and stops at junk, so the text counts only when fully
    // consumed and free of whitespace: " 12" and "12a" both read as 1.
    const bool digitsOnly = !fieldText.empty() && end == s + fieldText.size() &&
                            fieldText.find_first_of(" \t\n\r\f\v") == std::string::npos;
    if (digitsOnly && errno == 0 && v >= INT32_MIN && v <= INT32_MAX) n = int(v);
    GotoFrame r;
    // The fallback 1 is checked too, so with maximum 0 an unreadable field also warns.
    if (n < 0 || n > maximum)
        r.warning = "The frame number is 0..." + std::to_string(maximum) + ".\r\nPut the correct value.";
    else
        r.frame = n;
    return r;
}

std::string FramePanelText(int position, int maximum) {
    return "Frame: " + std::to_string(position) + "/" + std::to_string(maximum);
}

std::string SizePanelText(int width, int height) {
    return "Size: " + std::to_string(width) + "x" + std::to_string(height) + " pixels";
}

namespace {
std::string TimeOfDay(std::int64_t ms) {
    // The fraction of a day that a number of milliseconds is, shown as a clock time.
    std::int64_t inDay = ms % 86'400'000;
    // The remainder keeps the dividend's sign, so negatives wrap into the day: -1000 ms becomes
    // 86,399,000, the time 23:59:59, and 90,000,000 ms becomes 01:00:00.
    if (inDay < 0) inDay += 86'400'000;
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t')); // a duration has no time zone
    return QLocale::system().toString(QTime::fromMSecsSinceStartOfDay(int(inDay)), format.trimmed()).toStdString();
}
} // namespace

std::string PositionPanelText(std::int64_t positionMs, std::int64_t durationMs) {
    return "Position: " + TimeOfDay(positionMs) + " Duration: " + TimeOfDay(durationMs);
}

VideoLayout LayoutForVideo(int windowWidth, int windowHeight, int videoWidth, int videoHeight) {
    VideoLayout l{windowWidth, windowHeight, videoWidth, videoHeight};
    // Only large videos grow the window: an 800x600 video in a 900x700 window gives 1050x760; a
    // 640x480 video leaves it unchanged.
    if (videoWidth > 550) l.windowWidth = std::max(windowWidth, videoWidth + 250);
    if (videoHeight > 340) l.windowHeight = std::max(windowHeight, videoHeight + 160);
    return l;
}

} // namespace kv
