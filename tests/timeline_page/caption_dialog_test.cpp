// The caption dialog offscreen: its live preview is the engine's caption on the sample
// frame, colours are asked through the prompts, a press on the preview places the text,
// and the title frame is the text on its own background.
#include "timeline/page/caption_dialog.h"

#include "tests/support/scripted_prompts.h"
#include "tests/support/test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace kv {

// Each private slot is run by QTEST_MAIN as one test function, with initTestCase run first.
class CaptionDialogTest : public QObject {
    Q_OBJECT
private slots:
    // QFontInfo reports the family actually matched, so a missing font shows as a different name.
    // The pixel comparisons below depend on the font, so the whole test is skipped without it.
    void initTestCase() {
        if (QFontInfo(QFont(QStringLiteral("DejaVu Sans"))).family() != QStringLiteral("DejaVu Sans"))
            QSKIP("DejaVu Sans is missing (apt-get install fonts-dejavu-core)");
    }

    void previewIsTheCaptionOnTheSample() {
        ScriptedPrompts prompts;
        const Raster sample = test::MakePattern(320, 200);
        CaptionDialog dialog(prompts, sample);
        // With no text typed, OK is disabled and the preview is the sample unchanged.
        QVERIFY(!dialog.okButton()->isEnabled());
        QVERIFY(dialog.previewPicture().samePixels(sample));
        QTest::keyClicks(dialog.textField(), QStringLiteral("Hello there"));
        QVERIFY(dialog.okButton()->isEnabled());
        // The expected preview is built independently by drawing the dialog's current style onto a
        // copy of the sample, then compared pixel for pixel.
        Raster want = sample;
        DrawCaption(want, dialog.request().style);
        QVERIFY(dialog.previewPicture().samePixels(want));
        QVERIFY(!dialog.previewPicture().samePixels(sample));
    }

    void colourIsAskedThroughThePrompts() {
        ScriptedPrompts prompts;
        // The scripted prompts answer the first colour question with pure red. A second question
        // finds the queue empty, which the dialog treats as cancelled (see the second click).
        prompts.colors.enqueue(MakeRgb(255, 0, 0));
        CaptionDialog dialog(prompts, test::MakeSolid(200, 100, kSilver));
        dialog.textField()->setText(QStringLiteral("Red"));
        dialog.sizeField()->setValue(40);
        QTest::mouseClick(dialog.colorButton(), Qt::LeftButton);
        QCOMPARE(dialog.request().style.color, MakeRgb(255, 0, 0));
        int red = 0;
        // Counts exact-red pixels in the 200×100 preview; more than 50 means the 40 px text was
        // drawn in the chosen colour.
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) red += dialog.previewPicture().pixelColor(x, y) == MakeRgb(255, 0, 0);
        QVERIFY(red > 50);
        QTest::mouseClick(dialog.colorButton(), Qt::LeftButton); // cancelled: the colour stays
        QCOMPARE(dialog.request().style.color, MakeRgb(255, 0, 0));
    }

    void pressOnThePreviewPlacesTheCaption() {
        ScriptedPrompts prompts;
        // At 360×240 the preview is shown 1:1, so widget coordinates equal picture coordinates and
        // a press at (90, 50) is picture point (90, 50).
        CaptionDialog dialog(prompts, test::MakeSolid(360, 240, kSilver)); // shown at full size
        dialog.textField()->setText(QStringLiteral("Here"));
        QTest::mouseClick(dialog.preview(), Qt::LeftButton, {}, QPoint(90, 50));
        const CaptionStyle style = dialog.request().style;
        QCOMPARE(style.position, CaptionPosition::Point);
        QCOMPARE(style.x, 90);
        QCOMPARE(style.y, 50);
        // The caption's band for this style on a 360×240 picture must contain the pressed point.
        QVERIFY(CaptionBand(style, 360, 240).contains(90, 50));
    }

    void titleFrameIsTextOnItsBackground() {
        ScriptedPrompts prompts;
        // Navy answers the colour question asked by the background button.
        prompts.colors.enqueue(kNavy);
        CaptionDialog dialog(prompts, test::MakePattern(160, 120));
        dialog.textField()->setText(QStringLiteral("Part two"));
        dialog.titleFrameBox()->setChecked(true);
        // The background button is found by its object name, "captionBackground".
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("captionBackground")), Qt::LeftButton);
        const CaptionRequest r = dialog.request();
        QVERIFY(r.titleFrame);
        QCOMPARE(r.background, kNavy);
        // With the title-frame box checked, the preview is the title frame (text on navy at the
        // sample's 160×120), not the sample with text on it.
        QVERIFY(dialog.previewPicture().samePixels(MakeTitleFrame(160, 120, kNavy, r.style)));
    }

    void everyControlHasAnAccessibleName() {
        ScriptedPrompts prompts;
        CaptionDialog dialog(prompts, test::MakePattern(64, 48));
        const QList<QWidget*> controls = dialog.findChildren<QWidget*>();
        int checked = 0;
        for (QWidget* w : controls) {
            // Only line edits, spin boxes, combo boxes, check boxes and push buttons named
            // "caption..." are checked. Everything else, such as labels and the preview, is passed
            // over.
            if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QSpinBox*>(w) && !qobject_cast<QComboBox*>(w) &&
                !qobject_cast<QCheckBox*>(w) && !(qobject_cast<QPushButton*>(w) && w->objectName().startsWith("caption")))
                continue;
            // Qt builds line edits inside spin boxes and editable combo boxes as child widgets;
            // those inner edits are skipped, since their parent control carries the name.
            if (qobject_cast<QLineEdit*>(w) && qobject_cast<QAbstractSpinBox*>(w->parentWidget())) continue;
            if (qobject_cast<QLineEdit*>(w) && qobject_cast<QComboBox*>(w->parentWidget())) continue;
            QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
            ++checked;
        }
        // At least 11 controls must have been checked, so the test fails if the filter matches too
        // little.
        QVERIFY(checked >= 11);
    }
};

} // namespace kv

// QTEST_MAIN supplies main(). The .moc include is needed because the Q_OBJECT class is defined in
// this .cpp file.
QTEST_MAIN(kv::CaptionDialogTest)
#include "caption_dialog_test.moc"
