// Sound through the "Video" page: a private PulseAudio server with a null sink is started,
// a video with a 1 kHz tone is played, and the sink's monitor is recorded with parec and
// measured with sox. Silence at volume 0, the Part's mapping at 2000 and 10000
// (round(ln(v + 1) x 1085.73) - 10000 hundredths of a decibel), nothing after Pause.
// Skips when no sound server can be started, unless CI=true.
#include "tests/support/test_support.h"
#include "tests/support/window_fixture.h"
#include "video/page/video_page.h"

#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QtTest>

#include <cmath>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace kv;
namespace fs = std::filesystem;

namespace {

constexpr double kToneAmplitude = 0.5; // of the generated sine, before it is spread over two channels

// The peak amplitude sox reads from a raw recording (0..1).
double PeakOf(const fs::path& raw) {
    std::string out;
    test::run("sox -t raw -r 44100 -e signed -b 16 -c 2 " + test::Quote(raw) + " -n stat 2>&1", &out);
    const auto at = out.find("Maximum amplitude:");
    if (at == std::string::npos) return -1;
    return std::atof(out.c_str() + at + std::strlen("Maximum amplitude:"));
}

} // namespace

class SoundTest : public test::MainWindowTestBase {
    Q_OBJECT

    std::unique_ptr<test::TempDir> sound_;
    pid_t server_ = -1;
    fs::path tone_;

    VideoPage* page() const { return w_->video(); }

    // Records the sink's monitor while `during` runs, then for `tail` ms more.
    double RecordPeak(const std::string& name, const std::function<void()>& during, int tail = 200) {
        const fs::path raw = *sound_ / (name + ".raw");
        const pid_t rec = ::fork();
        if (rec == 0) {
            FILE* f = std::freopen(raw.c_str(), "w", stdout);
            (void)f;
            ::execlp("parec", "parec", "-d", "kvtest.monitor", "--format=s16le", "--rate=44100", "--channels=2",
                     "--latency-msec=20", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        QTest::qWait(300); // the recorder is connected
        during();
        QTest::qWait(tail);
        ::kill(rec, SIGTERM);
        int status;
        ::waitpid(rec, &status, 0);
        return PeakOf(raw);
    }

private slots:
    void initTestCase() {
        const bool required = qgetenv("CI") == "true";
        if (!test::HaveTool("pulseaudio") || !test::HaveTool("parec") || !test::HaveTool("sox")) {
            if (required) QFAIL("pulseaudio, parec and sox are needed (scripts/packages.txt)");
            QSKIP("no pulseaudio, parec or sox");
        }
        sound_ = std::make_unique<test::TempDir>();
        const fs::path runtime = *sound_ / "pulse";
        fs::create_directories(runtime);
        const std::string socket = (runtime / "native").string();
        qputenv("PULSE_RUNTIME_PATH", QByteArray::fromStdString(runtime.string()));
        qputenv("PULSE_STATE_PATH", QByteArray::fromStdString(runtime.string()));
        qputenv("PULSE_SERVER", QByteArray::fromStdString("unix:" + socket));
        qputenv("PULSE_SINK", "kvtest");
        server_ = ::fork();
        if (server_ == 0) {
            FILE* f = std::freopen((*sound_ / "server.log").c_str(), "w", stderr);
            (void)f;
            const std::string native = "socket=" + socket + " auth-anonymous=1";
            ::execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--system=false",
                     "--disallow-exit", "--use-pid-file=false", "--load=module-null-sink sink_name=kvtest",
                     ("--load=module-native-protocol-unix " + native).c_str(), "--load=module-always-sink",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        bool up = false;
        for (int i = 0; i < 100 && !up; ++i) {
            QTest::qWait(50);
            up = test::run("pactl list short sinks 2>/dev/null | grep -q kvtest") == 0;
        }
        if (!up) {
            if (required) {
                const std::vector<std::uint8_t> log = test::ReadAll(*sound_ / "server.log");
                QFAIL(("the sound server did not start: " + std::string(log.begin(), log.end())).c_str());
            }
            QSKIP("no sound server could be started");
        }
        tone_ = *sound_ / "tone.avi";
        QCOMPARE(test::run("ffmpeg -v error -nostdin -y -f lavfi -i color=c=gray:s=64x48:r=25:d=6 -f lavfi -i "
                           "\"sine=frequency=1000:sample_rate=44100:duration=6,volume=" +
                           std::to_string(kToneAmplitude * 8) + "\" -c:v mpeg4 -c:a pcm_s16le -ac 2 -shortest " +
                           test::Quote(tone_)),
                 0);
    }
    void cleanupTestCase() {
        if (server_ > 0) {
            ::kill(server_, SIGTERM);
            int status;
            ::waitpid(server_, &status, 0);
        }
        sound_.reset();
    }
    void init() { QVERIFY(startWindow()); }
    void cleanup() { stopWindow(); }

    // The tone reaches the device at the slider's level, and stops with Pause.
    void toneAtTheSliderLevel() {
        prompts_->files.enqueue(QString::fromStdString(tone_.string()));
        QTest::mouseClick(page()->openButton(), Qt::LeftButton);
        QCOMPARE(prompts_->texts("error"), QStringList());
        QTest::mouseClick(page()->pauseButton(), Qt::LeftButton);
        QTest::qWait(300);

        auto playFor = [&](int ms) {
            return [this, ms] {
                QTest::mouseClick(page()->playButton(), Qt::LeftButton);
                QTest::qWait(ms);
                QTest::mouseClick(page()->pauseButton(), Qt::LeftButton);
            };
        };
        // The first play opens the audio stream, which takes a moment on a new sink: warm
        // it up before anything is measured.
        page()->soundLevel()->setValue(10000);
        playFor(800)();
        QTest::qWait(200);
        const double full = RecordPeak("full", playFor(800));
        page()->soundLevel()->setValue(2000);
        const double part = RecordPeak("part", playFor(800));
        page()->soundLevel()->setValue(0);
        const double none = RecordPeak("none", playFor(500));
        // Paused: nothing more reaches the device.
        page()->soundLevel()->setValue(10000);
        const double paused = RecordPeak("paused", [] { QTest::qWait(500); });

        // The level in the file, as FFmpeg decodes it (mono spread over two channels).
        const fs::path ref = *sound_ / "file.raw";
        QCOMPARE(test::run("ffmpeg -v error -nostdin -y -i " + test::Quote(tone_) +
                           " -map 0:a -f s16le -ac 2 -ar 44100 " + test::Quote(ref)),
                 0);
        const double level = PeakOf(ref);
        qInfo("peaks: file %f, full %f, 2000 %f, 0 %f, paused %f", level, full, part, none, paused);
        QVERIFY(level > 0.2);
        QVERIFY2(std::abs(full - level) < 0.05 * level, qPrintable(QString::number(full)));
        const double expected = level * std::pow(10.0, (std::round(std::log(2001.0) * 1085.73) - 10000) / 2000.0);
        QVERIFY2(std::abs(part - expected) < 0.2 * expected, qPrintable(QString("%1 vs %2").arg(part).arg(expected)));
        QVERIFY2(none < 0.002, qPrintable(QString::number(none)));
        QVERIFY2(paused < 0.002, qPrintable(QString::number(paused)));
    }
};

QTEST_MAIN(SoundTest)
#include "sound_test.moc"
