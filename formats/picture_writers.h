// Chooses the still-image writer by the output file's extension and writes a picture
// with it, to a stream or to a file.
#pragma once
#include "core/raster.h"
#include "formats/format_registry.h"
#include "formats/write_options.h"

#include <filesystem>
#include <string>

namespace kv {

class Stream;
struct PictureParams;

// The writer for a file name (case-insensitive extension); None when there is none.
OutputFormat OutputFormatOf(const std::filesystem::path& path);
// The registry name of a writer ("BMP", "JPEG", ...); "none" for None.
const char* OutputFormatName(OutputFormat format);

// Writes `picture` with the format's writer at the stream's position, reading the
// format's own fields of `params`. Returns false when the writer was aborted or could
// not finish (a GIF without an LZW encoder); errors of the stream or library throw.
bool WritePicture(Stream& s, OutputFormat format, const Raster& picture, PictureParams& params,
                  const WriteProgress& progress = {});

// Creates or replaces `path` and writes into it; an unfinished write throws WriteError
// "Cannot create file <path>".
void SavePictureFile(const std::filesystem::path& path, OutputFormat format, const Raster& picture,
                     PictureParams& params, const WriteProgress& progress = {});

} // namespace kv
