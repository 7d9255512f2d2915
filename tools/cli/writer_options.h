// The writer options of kelvora-cli, read from the format registry: the same typed
// options the save-parameters dialog and the export use, parsed once for convert and
// export alike, and their help.
#pragma once
#include "tools/cli/cli_common.h"

#include "formats/format_registry.h"

#include <string>
#include <vector>

namespace kv::cli {

// Whether `format`'s writer takes the option `name` ("--quality").
bool TakesOption(OutputFormat format, const std::string& name);
// The option names over every writer that take a value, and the flags (for the parser).
std::vector<std::string> WriterValuedOptions();
std::vector<std::string> WriterFlagOptions();
// "--quality 0..100 [50]": an option with its range and default as the help shows it;
// `as` replaces its name when given.
std::string OptionUsage(const FormatOption& option, const std::string& as = {});
// The help lines of every writer's options; the TGA job name is given by `tgaNameOption`.
std::string WriterOptionsUsage(const std::string& tgaNameOption);

// The options of `format`: the dialog's defaults with those given in `a` (under their
// "--" names). A TIFF photometric given alone picks its colours and colours alone pick
// their photometric, as in the dialog. Throws UsageError for a value the option does
// not take.
WriterOptions ParseWriterOptions(OutputFormat format, const Args& a);

} // namespace kv::cli
