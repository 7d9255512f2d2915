// Every seed-corpus file and every damaged file of tests/regressions through the reader
// that takes it; built with AddressSanitizer and UBSan by ./test, where any report ends
// the run.
#include "tests/fuzz/fuzz_entries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

// The files each target reads: its seed corpus, and the damaged files whose extension
// leads to it (the GIFs also to the still loader).
std::vector<fs::path> FilesFor(const std::string& target) {
    std::vector<fs::path> files;
    const fs::path dir = fs::path(KV_FUZZ_CORPUS) / target;
    if (fs::is_directory(dir))
        for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
    for (const auto& e : fs::directory_iterator(KV_REGRESSIONS)) {
        const std::string t = kv::fuzz::TargetForFile(e.path().filename().string());
        if (t == target || (t == "import_gif" && (target == "gif_still" || target == "gif_document")))
            files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// One test per target keeps the run to one process each (the sanitizer build is slow to start).
class Corpus : public ::testing::TestWithParam<std::string> {};

TEST_P(Corpus, EveryFileReadsWithoutFault) {
    const std::vector<fs::path> files = FilesFor(GetParam());
    EXPECT_FALSE(files.empty()) << "no seed files for " << GetParam();
    for (const fs::path& file : files) {
        std::ifstream f(file, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        EXPECT_NO_THROW(kv::fuzz::RunOne(GetParam(), bytes.data(), bytes.size())) << file;
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, Corpus, ::testing::ValuesIn(kv::fuzz::Targets()),
                         [](const auto& info) { return info.param; });

} // namespace
