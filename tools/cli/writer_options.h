// The writer options of kelvora-cli (those of the save-parameters dialog, per output
// format), parsed once for convert and export alike.
#pragma once
#include "tools/cli/cli_common.h"

#include "formats/picture_loader.h"
#include "formats/picture_writers.h"

#include <set>
#include <string>
#include <vector>

namespace kv::cli {

// The options `format` takes; the option names that take a value, and the flags.
const std::set<std::string>& WriterOptionsOf(OutputFormat format);
const std::vector<std::string>& WriterValuedOptions();
const std::vector<std::string>& WriterFlagOptions();
// The usage lines describing every format's options; the TGA job name is given by
// `tgaNameOption`.
std::string WriterOptionsUsage(const std::string& tgaNameOption);

// Sets the fields of `params` that `format`'s options control, from `a` or from the
// dialog's defaults (a BMP's depth and compression only when given). Throws UsageError
// for a value the option does not take.
void ApplyWriterOptions(OutputFormat format, const Args& a, PictureParams& params);

} // namespace kv::cli
