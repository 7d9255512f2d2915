// kelvora-cli record refusing what it cannot do: command lines outside its usage, and the
// portal where there is none (a private D-Bus session whose desktop has no ScreenCast
// backend gives the text that says what to install).
#include "tests/support/oracle_tools.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(PortalRecord, NoScreenCastPortalSaysWhatToInstall) {
    KV_REQUIRE_TOOL("dbus-run-session");
    test::TempDir dir;
    std::string log;
    const int status = test::run("cd " + test::Quote(dir.path()) +
                                     " && dbus-run-session -- env XDG_CURRENT_DESKTOP=none WAYLAND_DISPLAY= " KV_CLI
                                     " record --backend portal --seconds 1 -o out.gif 2>&1",
                                 &log);
    EXPECT_EQ(status, 1) << log;
    EXPECT_NE(log.find("kelvora-cli record: No ScreenCast portal: install xdg-desktop-portal with the backend of your "
                       "desktop: -gnome, -kde or -wlr, then log in again"),
              std::string::npos)
        << log;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.gif"));
}

} // namespace
} // namespace kv

namespace kv {
namespace {

struct UsageCase {
    const char* name;
    const char* args;
    int status;
};

class RecordUsage : public ::testing::TestWithParam<UsageCase> {};

// Checked before any display is opened: no X server or portal is needed.
TEST_P(RecordUsage, ExitStatus) {
    std::string out;
    EXPECT_EQ(test::run("DISPLAY= WAYLAND_DISPLAY= " KV_CLI " record " + std::string(GetParam().args) + " 2>&1", &out),
              GetParam().status)
        << out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordUsage,
    ::testing::Values(UsageCase{"Help", "--help", 0}, UsageCase{"NoSeconds", "-o x.gif", 2},
                      UsageCase{"NoOutput", "--seconds 1", 2}, UsageCase{"FpsTooLow", "--seconds 1 --fps 4 -o x.gif", 2},
                      UsageCase{"FpsTooHigh", "--seconds 1 --fps 31 -o x.gif", 2},
                      UsageCase{"RegionOfThreeNumbers", "--seconds 1 --region 0,0,10 -o x.gif", 2},
                      UsageCase{"EmptyRegion", "--seconds 1 --region 0,0,0,10 -o x.gif", 2},
                      UsageCase{"UnknownBackend", "--seconds 1 --backend vnc -o x.gif", 2},
                      UsageCase{"OptimizeForAFolder", "--seconds 1 --optimize -o frames", 2},
                      UsageCase{"BadWindowId", "--seconds 1 --window zz -o x.gif", 2}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kv
