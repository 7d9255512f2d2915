// Both separate-image export commands through the real main window, offscreen, with the
// folder and the save-parameters dialog answered by ScriptedPrompts; libpng and
// ImageMagick read back what was written, and kelvora-cli export must write the same bytes.
#include "app/main_window.h"
#include "composer/page/gif_manager_page.h"
#include "core/workspace.h"
#include "export/frame_export.h"
#include "formats/bmp/bmp_writer.h"
#include "shell/job_runner.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/oracle_tools.h"
#include "tests/support/test_support.h"
#include "tests/support/window_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <png.h>

#include <cstring>

using namespace kv;
namespace fs = std::filesystem;
using B = GifManagerPage::Button;

Q_DECLARE_METATYPE(kv::ExportFormat)
Q_DECLARE_METATYPE(kv::ExportSettings)

namespace {

// A picture as libpng decodes it, as blue-green-red rows; empty when libpng refuses it.
Raster ReadPngWithLibpng(const fs::path& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return Raster();
    image.format = PNG_FORMAT_BGR;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return Raster();
    Raster out(int(image.width), int(image.height));
    for (int y = 0; y < out.height(); ++y)
        std::memcpy(out.scanLine(y), pixels.data() + std::size_t(y) * image.width * 3, std::size_t(image.width) * 3);
    return out;
}

// A picture as ImageMagick decodes it, at the size given.
Raster ReadWithImageMagick(const fs::path& file, int width, int height) {
    std::string bytes;
    if (test::run("convert " + test::Quote(file) + " -depth 8 bgr:-", &bytes) != 0) return Raster();
    if (bytes.size() != std::size_t(width) * std::size_t(height) * 3) return Raster();
    Raster out(width, height);
    for (int y = 0; y < height; ++y) std::memcpy(out.scanLine(y), bytes.data() + std::size_t(y) * width * 3, width * 3);
    return out;
}

bool SamePixels(const Raster& a, const Raster& b) {
    if (a.width() != b.width() || a.height() != b.height() || a.empty()) return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.scanLine(y), b.scanLine(y), std::size_t(a.width()) * 3) != 0) return false;
    return true;
}

QStringList FilesIn(const fs::path& folder) {
    QStringList names;
    for (const auto& e : fs::directory_iterator(folder)) names << QString::fromStdString(e.path().filename().string());
    names.sort();
    return names;
}

ExportSettings PngSettings() {
    ExportSettings s;
    s.png.colors = 2, s.png.compression = 6; // 16M
    return s;
}
// A position of the BMP page's colours list (B/W, 16, 256, 65536, 16M, 16M (32bit)).
ExportSettings BmpSettings(int colors) {
    ExportSettings s;
    s.bmp.colors = colors;
    return s;
}
ExportSettings JpegSettings() {
    ExportSettings s;
    s.jpeg.quality = 80, s.jpeg.colorSpace = JpegColorSpace::YCbCr, s.jpeg.progressive = true, s.jpeg.optimalHuffman = true;
    return s;
}

} // namespace

class ExportWindowTest : public test::MainWindowTestBase {
    Q_OBJECT

    GifManagerPage* page() { return w_->gifManager(); }
    fs::path out() { return dir_->path() / "out"; }
    QString outText(const char* tail = "") { return QString::fromStdString(out().string()) + tail; }

    // Pictures in the strip, then loaded as animation frames (offsets 0, 0).
    std::vector<Raster> captured(int count, int width = 24, int height = 16) {
        std::vector<Raster> pictures;
        for (int i = 0; i < count; ++i) {
            pictures.push_back(test::MakePattern(width, height, unsigned(i + 1)));
            w_->strip().addCapturedFrame(pictures.back());
        }
        return pictures;
    }
    std::vector<Raster> animation(int count, int width = 24, int height = 16) {
        std::vector<Raster> pictures = captured(count, width, height);
        w_->pages()->setCurrentIndex(2);
        clickPage(B::LoadCapturedButton);
        return pictures;
    }
    void clickPage(B b) {
        w_->enablingTick();
        QTest::mouseClick(page()->buttonAt(b), Qt::LeftButton);
    }
    // The GIF page's separate-image save in `format`, folder and dialog answered.
    void saveAnimation(ExportFormat format, const QString& folder, std::optional<ExportSettings> settings) {
        page()->saveImagesFormat()->setCurrentIndex(int(format));
        prompts_->files.enqueue(folder);
        prompts_->saveOptions.enqueue(settings);
        clickPage(B::SaveImagesButton);
    }
    void saveStrip(ExportFormat format, const QString& field, const QString& folder,
                   std::optional<ExportSettings> settings) {
        w_->stripSaveFormat()->setCurrentIndex(int(format));
        w_->stripFileName()->setText(field);
        prompts_->files.enqueue(folder);
        prompts_->saveOptions.enqueue(settings);
        w_->enablingTick();
        QTest::mouseClick(w_->saveButton(), Qt::LeftButton);
        w_->jobs().waitForIdle(); // the export runs as a job
    }
    void verifyRestored() {
        QVERIFY(!w_->gauge()->isVisible());
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!w_->commands().busy());
    }

private slots:
    void init() {
        QVERIFY(startWindow());
        fs::create_directory(out());
    }
    void cleanup() { stopWindow(); }

    void formatListsHoldTheTableItems() {
        const QStringList page = {"BMP", "JPG", "GIF", "TIF", "PCX", "PNG", "TGA", "JP2"};
        const QStringList strip = {"BMP", "JPG", "GIF", "TIF", "PCX", "PNG", "TGA", "JPEG2000"};
        QStringList pageItems, stripItems;
        for (int i = 0; i < 8; ++i) {
            pageItems << this->page()->saveImagesFormat()->itemText(i);
            stripItems << w_->stripSaveFormat()->itemText(i);
        }
        QCOMPARE(this->page()->saveImagesFormat()->count(), 8);
        QCOMPARE(pageItems, page);
        QCOMPARE(stripItems, strip);
        QCOMPARE(w_->stripFileName()->text(), QString("frame"));
    }

    // Twelve animation frames as PNG: Image001.png ... Image012.png, each what libpng
    // reads back as the composed frame; the dialog was asked once with the PNG page and
    // the first frame, after the folder "Choose a folder".
    void twelveAnimationFramesAsPng() {
        const std::vector<Raster> pictures = animation(12);
        saveAnimation(ExportFormat::Png, outText(), PngSettings());
        verifyRestored();
        QCOMPARE(prompts_->texts("error"), QStringList());
        QCOMPARE(prompts_->texts("folder"), QStringList{"Choose a folder"});
        QCOMPARE(prompts_->texts("saveOptions"), QStringList{"PNG"});
        QVERIFY(SamePixels(prompts_->saveOptionsFrames.value(0), pictures[0]));
        QStringList expected;
        for (int i = 1; i <= 12; ++i) expected << QString("Image%1.png").arg(i, 3, 10, QChar('0'));
        QCOMPARE(FilesIn(out()), expected);
        for (int i = 0; i < 12; ++i) {
            Raster composed(page()->canvasWidth()->value(), page()->canvasHeight()->value());
            QVERIFY(page()->composeEntryOnCanvas(i, composed, false));
            const Raster read = ReadPngWithLibpng(out() / expected[i].toStdString());
            QVERIFY2(SamePixels(read, composed), qPrintable(expected[i]));
            QVERIFY(SamePixels(read, pictures[std::size_t(i)]));
        }
        QCOMPARE(w_->state().lastSaveFolder, QDir::homePath()); // not kept by this command
    }

    // Three captured frames as BMP with the field "shot": shot1.bmp ... shot3.bmp, the
    // folder kept without its trailing separator.
    void capturedFramesWithFieldShot() {
        KV_QREQUIRE_TOOL("convert");
        const std::vector<Raster> pictures = captured(3);
        saveStrip(ExportFormat::Bmp, "shot", outText("/"), BmpSettings(4));
        verifyRestored();
        QCOMPARE(prompts_->texts("error"), QStringList());
        QCOMPARE(prompts_->texts("folder"), QStringList{"Select folder"});
        QCOMPARE(prompts_->texts("saveOptions"), QStringList{"BMP"});
        QCOMPARE(FilesIn(out()), (QStringList{"shot1.bmp", "shot2.bmp", "shot3.bmp"}));
        for (int k = 0; k < 3; ++k)
            QVERIFY(SamePixels(ReadWithImageMagick(out() / ("shot" + std::to_string(k + 1) + ".bmp"), 24, 16),
                               pictures[std::size_t(k)]));
        QCOMPARE(w_->state().lastSaveFolder, outText());
    }

    // While the frames are written the window answers, and a command that would change the
    // strip is refused: the strip is not cleared under the export.
    void otherCommandsWaitForTheExport() {
        const std::vector<Raster> pictures = captured(3);
        bool ranDuringExport = false;
        QTimer::singleShot(0, w_.get(), [&] {
            ranDuringExport = w_->jobs().busy();
            prompts_->confirms.enqueue(true);
            QTest::mouseClick(w_->clearButton(), Qt::LeftButton);
        });
        saveStrip(ExportFormat::Bmp, "frame", outText(), BmpSettings(4));
        verifyRestored();
        QVERIFY(ranDuringExport);
        QCOMPARE(prompts_->texts("confirm"), QStringList());
        QCOMPARE(w_->strip().count(), 3);
        QCOMPARE(FilesIn(out()), (QStringList{"frame1.bmp", "frame2.bmp", "frame3.bmp"}));
    }

    // Cancelling the folder choice or the dialog writes nothing, on either command, and
    // leaves the export settings as they were.
    void cancelWritesNothing_data() {
        QTest::addColumn<bool>("strip");
        QTest::addColumn<bool>("folderChosen");
        QTest::newRow("animation, folder cancelled") << false << false;
        QTest::newRow("animation, dialog cancelled") << false << true;
        QTest::newRow("strip, folder cancelled") << true << false;
        QTest::newRow("strip, dialog cancelled") << true << true;
    }
    void cancelWritesNothing() {
        QFETCH(bool, strip);
        QFETCH(bool, folderChosen);
        const QString folder = folderChosen ? outText() : QString();
        if (strip) {
            captured(2);
            saveStrip(ExportFormat::Png, "frame", folder, std::nullopt);
        } else {
            animation(2);
            saveAnimation(ExportFormat::Png, folder, std::nullopt);
        }
        verifyRestored();
        QCOMPARE(FilesIn(out()), QStringList());
        QCOMPARE(prompts_->texts("saveOptions").size(), folderChosen ? 1 : 0);
        QVERIFY(w_->state().exportSettings == ExportSettings{});
        QCOMPARE(prompts_->texts("error"), QStringList());
    }

    // A frame whose stored file is missing is written under its own number with the
    // picture of the frame before it.
    void missingFrameWritesThePreviousPicture_data() {
        QTest::addColumn<bool>("strip");
        QTest::newRow("animation") << false;
        QTest::newRow("strip") << true;
    }
    void missingFrameWritesThePreviousPicture() {
        QFETCH(bool, strip);
        std::vector<Raster> pictures;
        if (strip) {
            pictures = captured(3);
            ws_->deleteFrame(FrameKind::Captured, w_->strip().frameNumber(1));
            saveStrip(ExportFormat::Png, "f", outText(), PngSettings());
        } else {
            pictures = animation(3);
            ws_->deleteFrame(FrameKind::Animation, page()->list().frameEntries()[1].number);
            saveAnimation(ExportFormat::Png, outText(), PngSettings());
        }
        verifyRestored();
        const QStringList names = strip ? QStringList{"f1.png", "f2.png", "f3.png"}
                                        : QStringList{"Image001.png", "Image002.png", "Image003.png"};
        QCOMPARE(FilesIn(out()), names);
        QVERIFY(SamePixels(ReadPngWithLibpng(out() / names[0].toStdString()), pictures[0]));
        QVERIFY(SamePixels(ReadPngWithLibpng(out() / names[1].toStdString()), pictures[0]));
        QVERIFY(SamePixels(ReadPngWithLibpng(out() / names[2].toStdString()), pictures[2]));
    }

    // A missing first frame has no picture before it in this export: nothing is written
    // under its number (no picture of an earlier export, no empty file), the rest are.
    void missingFirstFrameWritesNoFile() {
        animation(2); // an earlier export leaves its last picture behind
        saveAnimation(ExportFormat::Png, outText(), PngSettings());
        QCOMPARE(FilesIn(out()).size(), 2);
        fs::remove_all(out());
        fs::create_directory(out());
        ws_->deleteFrame(FrameKind::Animation, page()->list().frameEntries()[0].number);
        saveAnimation(ExportFormat::Png, outText(), PngSettings());
        verifyRestored();
        QCOMPARE(prompts_->texts("error"), QStringList());
        QVERIFY(prompts_->saveOptionsFrames.last().empty());
        QCOMPARE(FilesIn(out()), QStringList{"Image002.png"});
    }

    // A file that cannot be created ends the command with "Cannot create file ..."; the
    // files before it stay, nothing after it is written, and the window is usable again.
    void unwritableTargetKeepsEarlierFiles() {
        animation(5);
        fs::create_directory(out() / "Image003.jpg"); // a folder where the third file goes
        saveAnimation(ExportFormat::Jpeg, outText(), JpegSettings());
        verifyRestored();
        QCOMPARE(prompts_->texts("error"), QStringList{"Cannot create file " + outText("/Image003.jpg")});
        QCOMPARE(FilesIn(out()), (QStringList{"Image001.jpg", "Image002.jpg", "Image003.jpg"}));
        QVERIFY(fs::is_directory(out() / "Image003.jpg"));
        QVERIFY(fs::file_size(out() / "Image002.jpg") > 0);
    }

    // The strip writes only into an absolute local folder; anything else ends the command
    // silently: no dialog, no gauge, nothing written, the last folder unchanged.
    void stripRefusesPathsThatAreNotAbsolute_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("relative") << "out";
        QTest::newRow("dot relative") << "./out";
        QTest::newRow("network") << "//server/share";
        QTest::newRow("url") << "smb://server/share";
    }
    void stripRefusesPathsThatAreNotAbsolute() {
        QFETCH(QString, path);
        captured(2);
        const QString before = w_->state().lastSaveFolder;
        const fs::path cwd = fs::current_path();
        fs::current_path(dir_->path()); // where a relative path would land
        saveStrip(ExportFormat::Bmp, "frame", path, BmpSettings(4));
        fs::current_path(cwd);
        verifyRestored();
        QCOMPARE(prompts_->texts("folder").size(), 1);
        QCOMPARE(prompts_->texts("saveOptions"), QStringList());
        QCOMPARE(prompts_->texts("error"), QStringList());
        QCOMPARE(FilesIn(out()), QStringList());
        QCOMPARE(w_->state().lastSaveFolder, before);
    }

    // The export writer keeps what an export set: JPEG after a 1-bit BMP leaves 1 bit and
    // 1 sample in its parameters, and the JPEG is the colour one the CLI writes anyway.
    void writerParametersLastBetweenExports() {
        const std::vector<Raster> pictures = captured(2);
        saveStrip(ExportFormat::Bmp, "bw", outText(), BmpSettings(0));
        QCOMPARE(w_->state().exportWriterParams.bitsPerSample, 1);
        QCOMPARE(w_->state().exportWriterParams.samplesPerPixel, 1);
        saveStrip(ExportFormat::Jpeg, "c", outText(), JpegSettings());
        verifyRestored();
        QCOMPARE(w_->state().exportWriterParams.bitsPerSample, 1);
        QCOMPARE(w_->state().exportWriterParams.samplesPerPixel, 1);
        QCOMPARE(w_->state().exportWriterParams.jpegQuality, 80);
        QCOMPARE(FilesIn(out()), (QStringList{"bw1.bmp", "bw2.bmp", "c1.jpg", "c2.jpg"}));
        const fs::path in = dir_->path() / "in.bmp";
        SaveBitmapFile(in, pictures[0]);
        fs::create_directory(dir_->path() / "cli");
        QCOMPARE(test::run(std::string(KV_CLI) + " export --format jpg --quality 80 --color-space ycbcr --progressive "
                           "--optimal-huffman --name c -o " + test::Quote(dir_->path() / "cli") + " " + test::Quote(in)),
                 0);
        QCOMPARE(test::ReadAll(out() / "c1.jpg"), test::ReadAll(dir_->path() / "cli" / "c1.jpg"));
    }

    // kelvora-cli export writes the bytes the program writes for the same settings.
    void cliWritesTheProgramsBytes_data() {
        QTest::addColumn<ExportFormat>("format");
        QTest::addColumn<ExportSettings>("settings");
        QTest::addColumn<QString>("options");
        ExportSettings png = PngSettings();
        png.png.filter = PngFilter::Paeth, png.png.compression = 9, png.png.interlaced = true;
        png.png.background = {0x33, 0x22, 0x11};
        QTest::newRow("PNG paeth interlaced")
            << ExportFormat::Png << png << "--png-filter paeth --png-compression max --interlaced --background 112233";
        QTest::newRow("JPEG progressive") << ExportFormat::Jpeg << JpegSettings()
                                          << "--quality 80 --color-space ycbcr --progressive --optimal-huffman";
        ExportSettings gif;
        gif.gif.colors = 3; // 16
        QTest::newRow("GIF 16 colours") << ExportFormat::Gif << gif << "--colors 16";
        ExportSettings tiff;
        tiff.tiff.compression = TiffCompression::Lzw, tiff.tiff.photometric = TiffPhotometric::Rgb;
        QTest::newRow("TIFF LZW") << ExportFormat::Tiff << tiff << "--compression lzw";
        ExportSettings tga;
        tga.tga.compressed = true, tga.tga.name = "job", tga.tga.description = "clip";
        QTest::newRow("TGA named") << ExportFormat::Tga << tga << "--tga-name job --description clip";
        QTest::newRow("BMP 16 colours") << ExportFormat::Bmp << BmpSettings(1) << "--colors 16";
    }
    void cliWritesTheProgramsBytes() {
        QFETCH(ExportFormat, format);
        QFETCH(ExportSettings, settings);
        QFETCH(QString, options);
        const std::vector<Raster> pictures = animation(4, 30, 20);
        saveAnimation(format, outText(), settings);
        QCOMPARE(prompts_->texts("error"), QStringList());
        std::string inputs;
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            const fs::path in = dir_->path() / ("in" + std::to_string(i) + ".bmp");
            SaveBitmapFile(in, pictures[i]);
            inputs += " " + test::Quote(in);
        }
        const fs::path cli = dir_->path() / "cli";
        fs::create_directory(cli);
        const std::string extension = ExportFormatRowOf(format).gifPageItem;
        QCOMPARE(test::run(std::string(KV_CLI) + " export --format " + extension + " " + options.toStdString() +
                           " --threads 3 -o " + test::Quote(cli) + inputs),
                 0);
        QCOMPARE(FilesIn(cli), FilesIn(out()));
        QCOMPARE(FilesIn(cli).size(), 4);
        for (const QString& name : FilesIn(out()))
            QVERIFY2(test::ReadAll(out() / name.toStdString()) == test::ReadAll(cli / name.toStdString()),
                     qPrintable(name));
    }
};

QTEST_MAIN(ExportWindowTest)
#include "export_window_test.moc"
