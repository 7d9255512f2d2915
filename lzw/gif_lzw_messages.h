// What the GIF LZW coders report: GifError (core/errors.h) with the GIF library's fixed
// English texts, and recoverable problems through an optional warning handler. The GIF
// document's own texts follow in gif/gif_exception.h.
#pragma once
#include "core/errors.h"

#include <functional>
#include <string>

namespace kv {

enum class GifSeverity { Info, Warning, Error };

// (sender, severity, message); unset handlers mean warnings are ignored.
using GifWarning = std::function<void(const void* sender, GifSeverity severity, const std::string& message)>;

// The library's message texts, word for word.
namespace gifmsg {
inline constexpr const char* ColorNotInTable = "Color not in color table";
inline constexpr const char* CircularEntry = "Circular decoder table entry";
inline constexpr const char* PrematureEnd = "Premature end of data";
inline constexpr const char* BitBufferUnderrun = "Decoder bit buffer under-run";
inline constexpr const char* InvalidData = "Invalid GIF data";
inline constexpr const char* InvalidDimensions = "Invalid image dimensions";
} // namespace gifmsg

} // namespace kv
