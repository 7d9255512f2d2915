// Tests that need an outside oracle tool (ImageMagick, ffmpeg, giflib's tools) skip when
// it is missing on a developer's machine, but fail under CI=true: CI never loses an oracle
// quietly.
#pragma once
#include "tests/support/test_support.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace kv::test {

// Whether this run is CI's (the CI variable is "true"), where a missing tool is an error.
inline bool OnCi() {
    const char* ci = std::getenv("CI");
    return ci && std::strcmp(ci, "true") == 0;
}

inline std::string MissingToolMessage(const std::string& tool) {
    return tool + " is not installed" + (OnCi() ? " (required under CI=true)" : "");
}

} // namespace kv::test

// GoogleTest: skips the test, or fails it under CI, when `tool` is not on PATH.
#define KV_REQUIRE_TOOL(tool)                                                           \
    do {                                                                                \
        if (!::kv::test::HaveTool(tool)) {                                              \
            if (::kv::test::OnCi()) FAIL() << ::kv::test::MissingToolMessage(tool);     \
            GTEST_SKIP() << ::kv::test::MissingToolMessage(tool);                       \
        }                                                                               \
    } while (0)

// Qt Test: the same with QFAIL and QSKIP.
#define KV_QREQUIRE_TOOL(tool)                                                          \
    do {                                                                                \
        if (!::kv::test::HaveTool(tool)) {                                              \
            if (::kv::test::OnCi()) QFAIL(::kv::test::MissingToolMessage(tool).c_str()); \
            QSKIP(::kv::test::MissingToolMessage(tool).c_str());                        \
        }                                                                               \
    } while (0)
