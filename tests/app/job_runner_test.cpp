// The job runner: work runs off the UI thread, its result lands only when it ended well,
// Cancel and failures change nothing, and one job runs at a time.
#include "shell/job_runner.h"
#include "tests/support/scripted_prompts.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

using namespace kv;

namespace {
// argc and argv are static because QCoreApplication keeps references to them for its whole life;
// the static app is built on the first call and shared by every later test in the process.
QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "job_runner_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}
} // namespace

TEST(JobRunner, WorkRunsOffTheUiThreadAndFinishOnIt) {
    App();
    ScriptedPrompts prompts;
    JobRunner jobs(prompts);
    std::thread::id workThread, finishThread;
    int result = 0, landed = 0;
    ASSERT_TRUE(jobs.start("Sum", [&](JobProgress& p) {
        workThread = std::this_thread::get_id();
        p.setMaximum(10);
        // The work sums 1 to 10, giving 55, and advances the progress once per step up to the
        // maximum of 10.
        for (int i = 1; i <= 10; ++i) result += i, p.advance();
    }, [&] {
        finishThread = std::this_thread::get_id();
        // landed equals 55 only if this finish callback ran after the work had completed.
        landed = result;
    }));
    EXPECT_TRUE(jobs.busy());
    EXPECT_EQ(jobs.waitForIdle(), JobOutcome::Done);
    EXPECT_NE(workThread, std::this_thread::get_id());
    EXPECT_EQ(finishThread, std::this_thread::get_id());
    EXPECT_EQ(landed, 55);
    EXPECT_FALSE(jobs.busy());
}

TEST(JobRunner, CancelAndFailureLandNothing) {
    App();
    ScriptedPrompts prompts;
    JobRunner jobs(prompts);
    struct Row {
        const char* name;
        std::function<void(JobProgress&)> work;
        bool cancel;
        JobOutcome outcome;
        QStringList errors;
    };
    const Row rows[] = {
        {"checked cancel", [](JobProgress& p) { while (true) p.checkCancelled(); }, true, JobOutcome::Cancelled, {}},
        // Cancel asked after the work's last check still keeps the result out.
        {"late cancel", [](JobProgress& p) { while (!p.cancelRequested()) std::this_thread::yield(); }, true,
         JobOutcome::Cancelled, {}},
        {"failure", [](JobProgress&) { throw std::runtime_error("Cannot create file \"x.gif\""); }, false,
         JobOutcome::Failed, {"Cannot create file \"x.gif\""}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clearing the prompts makes texts("error") hold only the messages from this row.
        prompts.asked.clear();
        bool landed = false;
        ASSERT_TRUE(jobs.start(row.name, row.work, [&] { landed = true; }));
        // cancel() is called right after start(), while the work may still be running; the failure
        // row is not cancelled, so its thrown text is the one error expected.
        if (row.cancel) jobs.cancel();
        EXPECT_EQ(jobs.waitForIdle(), row.outcome);
        EXPECT_FALSE(landed);
        EXPECT_EQ(prompts.texts("error"), row.errors);
    }
}

TEST(JobRunner, OneJobAtATimeAndDestructionWaits) {
    App();
    ScriptedPrompts prompts;
    std::atomic<bool> ended{false};
    {
        JobRunner jobs(prompts);
        ASSERT_TRUE(jobs.start("Long", [&](JobProgress& p) {
            while (!p.cancelRequested()) std::this_thread::yield();
            ended = true;
        }));
        // start() returns false here because "Long" is still running, and it ends only once a
        // cancel is requested.
        EXPECT_FALSE(jobs.start("Second", [](JobProgress&) {}));
    }
    // The runner's end cancelled the job and waited for it.
    EXPECT_TRUE(ended);
}
