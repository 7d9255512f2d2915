// Every seed-corpus file and every damaged file of tests/regressions through the reader
// that takes it; built with AddressSanitizer and UBSan by ./test, where any report ends
// the run.
#include "fuzz_entries.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

struct TInput {
    std::string target;
    fs::path file;
};

std::vector<TInput> Inputs() {
    std::vector<TInput> in;
    for (const std::string& t : kv::fuzz::Targets()) {
        const fs::path dir = fs::path(KV_FUZZ_CORPUS) / t;
        if (!fs::is_directory(dir)) continue;
        for (const auto& e : fs::directory_iterator(dir)) in.push_back({t, e.path()});
    }
    for (const auto& e : fs::directory_iterator(KV_REGRESSIONS)) {
        const std::string t = kv::fuzz::TargetForFile(e.path().filename().string());
        if (!t.empty()) in.push_back({t, e.path()});
        if (t == "import_gif") in.push_back({"gif_still", e.path()});
    }
    std::sort(in.begin(), in.end(), [](const TInput& a, const TInput& b) { return a.file < b.file || (a.file == b.file && a.target < b.target); });
    return in;
}

class Corpus : public ::testing::TestWithParam<TInput> {};

TEST_P(Corpus, ReadsWithoutFault) {
    const TInput& in = GetParam();
    std::ifstream f(in.file, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NO_THROW(kv::fuzz::RunOne(in.target, bytes.data(), bytes.size())) << in.file;
}

TEST(Corpus, EveryTargetHasSeeds) {
    for (const std::string& t : kv::fuzz::Targets())
        EXPECT_FALSE(fs::is_empty(fs::path(KV_FUZZ_CORPUS) / t)) << t;
}

INSTANTIATE_TEST_SUITE_P(Files, Corpus, ::testing::ValuesIn(Inputs()), [](const auto& info) {
    std::string n = info.param.target + "_" + info.param.file.parent_path().filename().string() + "_" +
                    info.param.file.stem().string();
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

} // namespace
