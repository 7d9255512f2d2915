// SaveOptionsDialog, "Parameters preview": the options of one export format on its own page,
// the first frame beside its look after saving, and the sizes before and after.
#pragma once
#include "core/raster.h"
#include "export/export_settings.h"
#include "export/save_options.h"
#include "formats/picture_loader.h"

#include <QDialog>
#include <QString>
#include <cstdint>
#include <initializer_list>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace kv {

class ColorPanel;
class PreviewImageView;
class PreviewWorker;
class UserPrompts;

class SaveOptionsDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 524;
    static constexpr int kClientHeight = 417;

    // Colour questions go through `prompts`.
    explicit SaveOptionsDialog(UserPrompts& prompts, QWidget* parent = nullptr);
    ~SaveOptionsDialog() override;

    // The export's question: previews `firstFrame` on `format`'s page alone, modally. OK
    // writes that page's fields into `settings` and returns true; Cancel or closing the
    // window returns false and leaves `settings` alone.
    bool ask(ExportFormat format, const Raster& firstFrame, ExportSettings& settings);
    // What the caller does before showing: the source picture and the one visible page.
    void prepare(ExportFormat format, const Raster& firstFrame);

    ExportFormat activePage() const { return page_; }
    const SaveOptionsSettings& values() const { return values_; }
    // The preview writer's record: the palette of the last colour-reduced preview.
    const PictureParams& previewParams() const { return previewParams_; }
    bool ready() const { return ready_; }

    // Starts computing the preview of the current values off the user-interface thread;
    // a result that arrives after a newer start is dropped.
    void computePreview();
    bool previewPending() const { return pendingGeneration_ != 0; }
    std::uint64_t previewGeneration() const { return generation_; }

    // A finished preview as the worker hands it over; ignored unless `generation` is the
    // latest started one.
    struct PreviewOutcome {
        PreviewResult result;
        QString error; // the writer's or reader's error; empty when it worked
    };
    void deliverPreview(std::uint64_t generation, const PreviewOutcome& outcome);

    PreviewImageView* sourceView() const { return sourceView_; }
    PreviewImageView* resultView() const { return resultView_; }
    QTabWidget* pages() const { return pages_; }
    QToolButton* lockButton() const { return lock_; }
    QPushButton* previewButton() const { return preview_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* originalSize() const { return originalSize_; }
    QLabel* compressedSize() const { return compressedSize_; }
    QProgressBar* progressBar() const { return progress_; }

    // Closing in any way drops the preview still being computed.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    // Layout (save_options_layout.cpp).
    void buildWindow();
    QWidget* buildJpegPage();
    QWidget* buildGifPage();
    // A page of lists alone, one a row (TIFF, BMP, PCX): each made from the registry's
    // option of `format` and stored in its member.
    struct ListControl {
        QComboBox** control;
        const char* objectName;
        const char* option;
    };
    QWidget* buildListPage(ExportFormat format, const char* objectName, std::initializer_list<ListControl> lists);
    QWidget* buildPngPage();
    QWidget* buildTgaPage();
    QWidget* buildJpeg2000Page();
    void connectHandlers();

    // Showing, filling and the option handlers (save_options_handlers.cpp).
    void startShowing();
    void fillActivePage();
    void recompute();
    void onJpegFieldChanged();
    void onJpegOptionChanged();
    void onTiffPhotometricChanged();
    void onTiffColorsChanged();
    void onTiffOptionChanged();
    void onGifOptionChanged();
    // `chosen` replaces `stored` and the preview follows, unless they are the same.
    template <class Options>
    void storeChosen(Options& stored, const Options& chosen);
    // The BMP and PCX pages: `stored` becomes what the two lists show.
    template <class Options>
    void onColorsCompressionChanged(Options& stored, const QComboBox* colors, const QComboBox* compression);
    void onPngOptionChanged();
    void onTgaOptionChanged();
    void onJpeg2000FieldChanged();
    void onJpeg2000OptionChanged();
    void onLockClicked();
    void pickFromPalette(ColorPanel* panel, int count, BgrTriple& setting);
    void pickBackground(ColorPanel* panel, int colorsPosition, BgrTriple& setting);
    void showPreviewProgress(std::uint64_t generation, int position);

    UserPrompts& prompts_;
    ExportFormat page_ = ExportFormat::Bmp;
    SaveOptionsSettings values_;
    PictureParams previewParams_;
    bool ready_ = false; // the handlers do nothing while clear
    std::uint64_t generation_ = 0;        // of the latest preview started
    std::uint64_t pendingGeneration_ = 0; // the one still being computed, 0 for none

    PreviewImageView* sourceView_ = nullptr;
    PreviewImageView* resultView_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QTabWidget* pages_ = nullptr;
    QPushButton *ok_ = nullptr, *cancel_ = nullptr, *preview_ = nullptr;
    QToolButton* lock_ = nullptr;
    QLabel *originalSize_ = nullptr, *compressedSize_ = nullptr;

    QLineEdit* jpegQualityValue_ = nullptr;
    QSlider* jpegQuality_ = nullptr;
    QComboBox *jpegDctMethod_ = nullptr, *jpegColorSpace_ = nullptr;
    QSpinBox* jpegSmoothing_ = nullptr;
    QCheckBox *jpegOptimalHuffman_ = nullptr, *jpegProgressive_ = nullptr;

    QComboBox *tiffCompression_ = nullptr, *tiffPhotometric_ = nullptr, *tiffColors_ = nullptr;

    QComboBox* gifColors_ = nullptr;
    QCheckBox *gifTransparent_ = nullptr, *gifInterlaced_ = nullptr;
    QLabel* gifTransparentColorLabel_ = nullptr;
    ColorPanel *gifTransparentColor_ = nullptr, *gifBackground_ = nullptr;

    QComboBox *bmpCompression_ = nullptr, *bmpColors_ = nullptr;
    QComboBox *pcxCompression_ = nullptr, *pcxColors_ = nullptr;

    QComboBox *pngColors_ = nullptr, *pngFilter_ = nullptr, *pngCompression_ = nullptr;
    ColorPanel* pngBackground_ = nullptr;
    QCheckBox* pngInterlaced_ = nullptr;

    QComboBox* tgaColors_ = nullptr;
    ColorPanel* tgaBackground_ = nullptr;
    QCheckBox* tgaCompressed_ = nullptr;
    QLineEdit *tgaName_ = nullptr, *tgaDescription_ = nullptr;

    QLineEdit* j2kRateValue_ = nullptr;
    QSlider* j2kRate_ = nullptr;
    QComboBox* j2kColorSpace_ = nullptr;

    // Last member: destroyed first, so no preview is still running when the rest goes.
    std::unique_ptr<PreviewWorker> worker_;
};

} // namespace kv
