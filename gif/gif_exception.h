// Errors and warnings of the GIF library: GifError carries the library's fixed
// English texts; recoverable problems go to an optional warning handler. The LZW coders'
// texts are in lzw/gif_lzw_messages.h.
#pragma once
#include "core/errors.h"
#include "lzw/gif_lzw_messages.h"

#include <functional>
#include <string>

namespace kv {

// The library's message texts, word for word.
namespace gifmsg {
inline constexpr const char* InvalidSignature = "Invalid GIF signature";
inline constexpr const char* UnknownExtension = "Unknown extension type";
inline constexpr const char* InvalidIntroducer = "Invalid extension introducer";
inline constexpr const char* ExtensionMismatch = "Internal error: Extension Instance does not match Extension Label";
inline constexpr const char* AppExtBlockSize = "Unsupported Application Extension block size";
inline constexpr const char* NoColorTable = "No global or local color table defined";
inline constexpr const char* UnknownBlock = "Unknown GIF block type";
inline constexpr const char* InvalidTrailer = "Invalid Image trailer";
inline constexpr const char* ExceedsScreen = "Image exceeds Logical Screen size";
inline constexpr const char* UnsupportedVersion = "Unsupported GIF version";
inline constexpr const char* ObjectNotSupported = "Object type not supported for operation";
inline constexpr const char* ColorTableOverflow = "Color table overflow";
inline constexpr const char* WidthTooSmall = "Image width too small for contained frames";
inline constexpr const char* HeightTooSmall = "Image height too small for contained frames";
inline constexpr const char* InvalidColorIndex = "Invalid color index";
// Refusals of damaged or hostile files, before any memory is taken for them.
inline constexpr const char* ImageExceedsData = "Image is larger than its data could fill";
inline constexpr const char* TooManyImages = "Too many images in the GIF file";
inline constexpr const char* ImagesTooLarge = "GIF images together exceed the memory limit";
inline constexpr const char* UnsupportedPixelFormat = "Unsupported PixelFormat";
} // namespace gifmsg

} // namespace kv
