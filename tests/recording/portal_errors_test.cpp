// kelvora-cli record through the portal where there is none: a private D-Bus session whose
// desktop has no ScreenCast backend gives the text that says what to install.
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
