// The JPEG 2000 writer over OpenJPEG: one grey or three RGB components, a rate given as
// the fraction of the uncompressed size, layer-resolution-component-position order.
#pragma once
#include "core/raster.h"
#include "formats/write_options.h"

#include <string>

namespace kv {

class Stream;
struct PictureParams;

// The encoder option text the record stands for: "rate=" + J2kRate + " prg=lrcp", the
// rate written with a point whatever the locale.
std::string J2kOptionText(const PictureParams& params);

// Writes `picture` at the stream's position as a JP2 file or a bare codestream,
// reading BitsPerSample, J2kColorSpace and J2kRate. A 1-bit picture sets BitsPerSample
// := 1 and J2kColorSpace := GrayScale in the record. Library and stream errors throw
// WriteError; returns false when aborted before encoding.
bool WriteJ2k(Stream& s, const Raster& picture, PictureParams& params, J2kContainer container,
              const WriteProgress& progress = {});

} // namespace kv
