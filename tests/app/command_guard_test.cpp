// The command guard: errors become error boxes, gauges are hidden on every way out,
// and no second command starts while one runs.
#include "shell/command_guard.h"
#include "tests/support/scripted_prompts.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace kv;

namespace {
struct RecordingGauge : ProgressGauge {
    QStringList log;
    void showGauge(int m) override { log << QString("show %1").arg(m); }
    void setGaugeProgress(int v) override { log << QString("set %1").arg(v); }
    void hideGauge() override { log << "hide"; }
};
} // namespace

TEST(CommandGuard, ErrorIsShownAndGaugeHidden) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    ScriptedPrompts prompts;
    RecordingGauge gauge;
    CommandGuard guard(prompts, &gauge);
    EXPECT_TRUE(guard.run(BusyCursor::Hourglass, [](CommandScope& s) {
        s.showGauge(10);
        s.setProgress(3);
        throw std::runtime_error("Cannot open file \"x.gif\"");
    }));
    EXPECT_EQ(prompts.texts("error"), QStringList{"Cannot open file \"x.gif\""});
    EXPECT_EQ(gauge.log, (QStringList{"show 10", "set 3", "hide"}));
    EXPECT_FALSE(guard.busy());
}

TEST(CommandGuard, NoSecondCommandWhileOneRuns) {
    ScriptedPrompts prompts;
    CommandGuard guard(prompts);
    int inner = 0;
    bool started = true;
    guard.run(BusyCursor::None, [&](CommandScope&) {
        started = guard.run(BusyCursor::None, [&](CommandScope&) { ++inner; });
    });
    EXPECT_FALSE(started);
    EXPECT_EQ(inner, 0);
    EXPECT_TRUE(guard.run(BusyCursor::None, [&](CommandScope&) { ++inner; }));
    EXPECT_EQ(inner, 1);
    EXPECT_TRUE(prompts.asked.isEmpty());
}
