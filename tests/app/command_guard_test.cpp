// The command guard: errors become error boxes, gauges are hidden on every way out,
// and no second command starts while one runs.
#include "shell/command_guard.h"
#include "shell/scripted_prompts.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace kv;

namespace {
struct RecordingGauge : ProgressGauge {
    QStringList log;
    void ShowGauge(int m) override { log << QString("show %1").arg(m); }
    void SetGaugeProgress(int v) override { log << QString("set %1").arg(v); }
    void HideGauge() override { log << "hide"; }
};
} // namespace

TEST(CommandGuard, ErrorIsShownAndGaugeHidden) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    ScriptedPrompts prompts;
    RecordingGauge gauge;
    CommandGuard guard(prompts, &gauge);
    EXPECT_TRUE(guard.Run(BusyCursor::Hourglass, [](CommandScope& s) {
        s.ShowGauge(10);
        s.SetProgress(3);
        throw std::runtime_error("Cannot open file \"x.gif\"");
    }));
    EXPECT_EQ(prompts.Texts("error"), QStringList{"Cannot open file \"x.gif\""});
    EXPECT_EQ(gauge.log, (QStringList{"show 10", "set 3", "hide"}));
    EXPECT_FALSE(guard.Busy());
}

TEST(CommandGuard, NoSecondCommandWhileOneRuns) {
    ScriptedPrompts prompts;
    CommandGuard guard(prompts);
    int inner = 0;
    bool started = true;
    guard.Run(BusyCursor::None, [&](CommandScope&) {
        started = guard.Run(BusyCursor::None, [&](CommandScope&) { ++inner; });
    });
    EXPECT_FALSE(started);
    EXPECT_EQ(inner, 0);
    EXPECT_TRUE(guard.Run(BusyCursor::None, [&](CommandScope&) { ++inner; }));
    EXPECT_EQ(inner, 1);
    EXPECT_TRUE(prompts.asked.isEmpty());
}
