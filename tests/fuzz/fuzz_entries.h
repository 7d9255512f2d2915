// One entry per input path that reads outside data: each picture reader, the GIF document
// reader, Import GIF, the BMP frame-file reader, the video opener and the project reader.
// The libFuzzer targets and the corpus test (run under the sanitizers by ./test) both call these.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kv::fuzz {

// The names of the targets (also the folders of their seed corpora).
const std::vector<std::string>& Targets();
// Feeds `data` to the target's reader; rejections (the readers' own errors) are normal.
// Any other exception escapes, and memory errors are the sanitizers' to report.
void RunOne(const std::string& target, const std::uint8_t* data, std::size_t size);
// The target that reads a file with this extension the way the program would (".gif"
// goes to Import GIF), or "" when none does.
std::string TargetForFile(const std::string& fileName);

} // namespace kv::fuzz
