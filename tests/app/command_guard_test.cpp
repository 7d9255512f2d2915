// The command guard: errors become error boxes, gauges are hidden on every way out,
// and no second command starts while one runs. A menu action bound to a page button.
#include "core/errors.h"
#include "gif/gif_exception.h"
#include "shell/command_action.h"
#include "shell/command_guard.h"
#include "shell/error_text.h"
#include "shell/job_runner.h"
#include "tests/support/scripted_prompts.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QPushButton>
#include <QTranslator>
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

// A button bound to an action may go while it has the focus: the focus and hide events its
// destructor sends reach the binding's event filter from an object that is no longer a
// button (under UBSan, reading the button's QPointer then was a bad downcast).
TEST(CommandAction, ButtonCanGoWhileFocused) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 0;
    QApplication app(argc, nullptr);
    ScriptedPrompts prompts;
    JobRunner jobs(prompts);
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("Go"), &window);
    QAction action(QStringLiteral("Go"), &window);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    CommandAction::bind(&action, button, &jobs, WhileJob::Blocked);
    window.show();
    window.activateWindow();
    QApplication::processEvents();
    button->setFocus();
    QApplication::processEvents();
    button->setEnabled(false);
    EXPECT_FALSE(action.isEnabled());
    button->setEnabled(true);
    EXPECT_TRUE(action.isEnabled());
    action.trigger();
    EXPECT_EQ(clicks, 1);

    delete button;
    action.trigger(); // nothing left to click
    EXPECT_EQ(clicks, 1);
}

// The engines' English texts reach the error box through the translator, also those with a
// file name or a further message in them; a text not known is shown as it is. Every fixed
// text of the GIF codec is one the translators get.
TEST(ErrorText, EnginesTextsAreShownTranslated) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    struct Marking : QTranslator {
        bool isEmpty() const override { return false; }
        QString translate(const char* context, const char* source, const char*, int) const override {
            return QByteArray(context) == "EngineErrors" ? "[" + QString::fromUtf8(source) + "]" : QString();
        }
    } marking;
    app.installTranslator(&marking);
    ScriptedPrompts prompts;
    CommandGuard guard(prompts);
    const auto shown = [&](const auto& e) {
        prompts.asked.clear();
        guard.run(BusyCursor::None, [&](CommandScope&) { throw e; });
        const QStringList errors = prompts.texts("error");
        return errors.isEmpty() ? QString() : errors.last();
    };
    EXPECT_EQ(shown(GifError(gifmsg::ColorTableOverflow)), "[Color table overflow]");
    EXPECT_EQ(shown(LoadError("Cannot open file /tmp/a b.png")), "[Cannot open file /tmp/a b.png]");
    EXPECT_EQ(shown(LoadError("/x/y.bmp: Invalid BMP file: bad header")), "[/x/y.bmp: [Invalid BMP file: bad header]]");
    EXPECT_EQ(shown(LoadError("Something else")), "Something else");

    JobRunner jobs(prompts);
    prompts.asked.clear();
    jobs.start("Saving", [](JobProgress&) { throw WriteError("Cannot create file /t/x.gif"); });
    EXPECT_EQ(jobs.waitForIdle(), JobOutcome::Failed);
    EXPECT_EQ(prompts.texts("error"), QStringList{"[Cannot create file /t/x.gif]"});

    for (const char* text : {gifmsg::InvalidSignature, gifmsg::UnknownExtension, gifmsg::InvalidIntroducer,
                             gifmsg::ExtensionMismatch, gifmsg::AppExtBlockSize, gifmsg::NoColorTable,
                             gifmsg::UnknownBlock, gifmsg::InvalidTrailer, gifmsg::ExceedsScreen,
                             gifmsg::UnsupportedVersion, gifmsg::ObjectNotSupported, gifmsg::ColorTableOverflow,
                             gifmsg::WidthTooSmall, gifmsg::HeightTooSmall, gifmsg::InvalidColorIndex,
                             gifmsg::ImageExceedsData, gifmsg::TooManyImages, gifmsg::ImagesTooLarge,
                             gifmsg::UnsupportedPixelFormat, gifmsg::ColorNotInTable, gifmsg::CircularEntry,
                             gifmsg::PrematureEnd, gifmsg::BitBufferUnderrun, gifmsg::InvalidData,
                             gifmsg::InvalidDimensions})
        EXPECT_TRUE(KnownErrorText(QString::fromUtf8(text))) << text;
}
