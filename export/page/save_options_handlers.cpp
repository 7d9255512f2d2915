// The save-parameters dialog at work: showing and filling the page, the option
// handlers, the preview started off the user-interface thread, and OK.
#include "export/page/save_options_dialog.h"

#include "export/page/color_panel.h"
#include "export/page/palette_picker.h"
#include "export/page/preview_image_view.h"
#include "export/page/preview_worker.h"
#include "shell/user_prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <cmath>

namespace kv {

namespace {

Rgb ToRgb(const BgrTriple& t) { return MakeRgb(t.red, t.green, t.blue); }
BgrTriple ToBgr(Rgb c) { return {BlueOf(c), GreenOf(c), RedOf(c)}; }

// The rate as the value field and the track bar show it. The small bias keeps a rate
// that came from a position (position / 1000) at that position despite binary fractions.
int RateShown(double rate) { return int(std::trunc(rate * 1000 + 1e-9)); }

int IntOr(const QString& text, int fallback) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

} // namespace

SaveOptionsDialog::~SaveOptionsDialog() {
    worker_.reset(); // waits for a running preview before the widgets it reports to go
}

void SaveOptionsDialog::connectHandlers() {
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(preview_, &QPushButton::clicked, this, &SaveOptionsDialog::computePreview);
    connect(lock_, &QToolButton::clicked, this, &SaveOptionsDialog::onLockClicked);
    connect(sourceView_, &PreviewImageView::viewChanged, this,
            [this] { resultView_->setView(sourceView_->zoom(), sourceView_->scroll()); });

    connect(jpegQualityValue_, &QLineEdit::textChanged, this, &SaveOptionsDialog::onJpegFieldChanged);
    connect(jpegSmoothing_, &QSpinBox::valueChanged, this, &SaveOptionsDialog::onJpegFieldChanged);
    connect(jpegQuality_, &QSlider::valueChanged, this, &SaveOptionsDialog::onJpegOptionChanged);
    for (QComboBox* list : {jpegDctMethod_, jpegColorSpace_})
        connect(list, &QComboBox::currentIndexChanged, this, &SaveOptionsDialog::onJpegOptionChanged);
    for (QCheckBox* box : {jpegOptimalHuffman_, jpegProgressive_})
        connect(box, &QCheckBox::toggled, this, &SaveOptionsDialog::onJpegOptionChanged);

    connect(tiffCompression_, &QComboBox::currentIndexChanged, this, &SaveOptionsDialog::onTiffOptionChanged);
    connect(tiffPhotometric_, &QComboBox::currentIndexChanged, this, &SaveOptionsDialog::onTiffPhotometricChanged);
    connect(tiffColors_, &QComboBox::currentIndexChanged, this, &SaveOptionsDialog::onTiffColorsChanged);

    connect(gifColors_, &QComboBox::currentIndexChanged, this, &SaveOptionsDialog::onGifOptionChanged);
    for (QCheckBox* box : {gifTransparent_, gifInterlaced_})
        connect(box, &QCheckBox::toggled, this, &SaveOptionsDialog::onGifOptionChanged);
    connect(gifTransparentColor_, &ColorPanel::clicked, this, [this] {
        pickFromPalette(gifTransparentColor_, 1 << values_.gifBits, values_.gifTransparentColor);
    });
    connect(gifBackground_, &ColorPanel::clicked, this,
            [this] { pickFromPalette(gifBackground_, 1 << values_.gifBits, values_.gifBackground); });

    for (QComboBox* list : {bmpCompression_, bmpColors_})
        connect(list, &QComboBox::currentIndexChanged, this, &SaveOptionsDialog::onBmpOptionChanged);
    for (QComboBox* list : {pcxCompression_, pcxColors_})
        connect(list, &QComboBox::currentIndexChanged, this, &SaveOptionsDialog::onPcxOptionChanged);

    for (QComboBox* list : {pngColors_, pngFilter_, pngCompression_})
        connect(list, &QComboBox::currentIndexChanged, this, &SaveOptionsDialog::onPngOptionChanged);
    connect(pngInterlaced_, &QCheckBox::toggled, this, &SaveOptionsDialog::onPngOptionChanged);
    connect(pngBackground_, &ColorPanel::clicked, this,
            [this] { pickBackground(pngBackground_, values_.pngColors, values_.pngBackground); });

    connect(tgaColors_, &QComboBox::currentIndexChanged, this, &SaveOptionsDialog::onTgaOptionChanged);
    connect(tgaCompressed_, &QCheckBox::toggled, this, &SaveOptionsDialog::onTgaOptionChanged);
    connect(tgaBackground_, &ColorPanel::clicked, this,
            [this] { pickBackground(tgaBackground_, values_.tgaColors, values_.tgaBackground); });
    connect(tgaName_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (ready_) values_.tgaName = text.toStdString();
    });
    connect(tgaDescription_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (ready_) values_.tgaDescription = text.toStdString();
    });

    connect(j2kRateValue_, &QLineEdit::textChanged, this, &SaveOptionsDialog::onJpeg2000FieldChanged);
    connect(j2kRate_, &QSlider::valueChanged, this, &SaveOptionsDialog::onJpeg2000OptionChanged);
    connect(j2kColorSpace_, &QComboBox::currentIndexChanged, this, &SaveOptionsDialog::onJpeg2000OptionChanged);
}

bool SaveOptionsDialog::ask(ExportFormat format, const Raster& firstFrame, ExportSettings& settings) {
    prepare(format, firstFrame);
    if (exec() != QDialog::Accepted) return false;
    StoreSaveOptions(page_, values_, settings);
    return true;
}

void SaveOptionsDialog::prepare(ExportFormat format, const Raster& firstFrame) {
    page_ = format;
    sourceView_->setPicture(firstFrame);
    sourceView_->setView(1, {});
    resultView_->setPicture(Raster());
    resultView_->setView(1, {});
    originalSize_->setText(QStringLiteral("---"));
    compressedSize_->setText(QStringLiteral("---"));
    const QString title = QString::fromLatin1(ExportFormatRowOf(format).pageTitle);
    for (int i = 0; i < pages_->count(); ++i) {
        const bool shown = pages_->tabText(i) == title;
        pages_->setTabVisible(i, shown);
        if (shown) pages_->setCurrentIndex(i);
    }
}

void SaveOptionsDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!e->spontaneous()) startShowing();
}

void SaveOptionsDialog::done(int result) {
    // A preview still on its way belongs to a showing that is over.
    ++generation_;
    pendingGeneration_ = 0;
    progress_->setValue(0);
    QDialog::done(result);
}

void SaveOptionsDialog::startShowing() {
    values_ = SaveOptionsSettings{};
    const PictureParams fresh; // holds the LZW routines installed at start-up
    previewParams_.gifCompress = fresh.gifCompress;
    previewParams_.gifDecompress = fresh.gifDecompress;
    previewParams_.tiffCompress = fresh.tiffCompress;
    previewParams_.tiffDecompress = fresh.tiffDecompress;
    ready_ = true;
    lock_->setChecked(values_.lockPreview);
    preview_->setEnabled(!lock_->isChecked());
    fillActivePage();
    computePreview();
}

void SaveOptionsDialog::fillActivePage() {
    ready_ = false;
    const SaveOptionsSettings& v = values_;
    originalSize_->setText(QString::number(UncompressedSize(sourceView_->picture())) + QStringLiteral(" bytes"));
    switch (page_) {
    case ExportFormat::Jpeg:
        jpegQualityValue_->setText(QString::number(v.jpegQuality));
        jpegQuality_->setValue(v.jpegQuality);
        jpegColorSpace_->setCurrentIndex(v.jpegColorSpace);
        jpegDctMethod_->setCurrentIndex(v.jpegDctMethod);
        jpegOptimalHuffman_->setChecked(v.jpegOptimalHuffman);
        jpegProgressive_->setChecked(v.jpegProgressive);
        jpegSmoothing_->setValue(v.jpegSmoothing);
        break;
    case ExportFormat::Jpeg2000:
        j2kRateValue_->setText(QString::number(RateShown(v.j2kRate)));
        j2kRate_->setValue(RateShown(v.j2kRate));
        j2kColorSpace_->setCurrentIndex(v.j2kColorSpace);
        break;
    case ExportFormat::Tiff:
        tiffCompression_->setCurrentIndex(v.tiffCompression);
        tiffPhotometric_->setCurrentIndex(v.tiffPhotometric);
        tiffColors_->setCurrentIndex(TiffColorsOnFill(v.tiffBitsPerSample, v.tiffSamplesPerPixel, v.tiffPhotometric));
        break;
    case ExportFormat::Gif:
        gifColors_->setCurrentIndex(v.gifBits - 1);
        gifTransparent_->setChecked(v.gifTransparent);
        gifTransparentColorLabel_->setEnabled(v.gifTransparent);
        gifTransparentColor_->setEnabled(v.gifTransparent);
        gifTransparentColor_->setColor(ToRgb(v.gifTransparentColor));
        gifBackground_->setColor(ToRgb(v.gifBackground));
        gifInterlaced_->setChecked(v.gifInterlaced);
        break;
    case ExportFormat::Bmp:
        bmpCompression_->setCurrentIndex(v.bmpCompression);
        bmpColors_->setCurrentIndex(v.bmpColors);
        break;
    case ExportFormat::Pcx:
        pcxCompression_->setCurrentIndex(v.pcxCompression);
        pcxColors_->setCurrentIndex(v.pcxColors);
        break;
    case ExportFormat::Png:
        pngColors_->setCurrentIndex(v.pngColors);
        pngInterlaced_->setChecked(v.pngInterlaced);
        pngBackground_->setColor(ToRgb(v.pngBackground));
        pngFilter_->setCurrentIndex(v.pngFilter);
        pngCompression_->setCurrentIndex(v.pngCompression);
        break;
    case ExportFormat::Tga:
        tgaColors_->setCurrentIndex(v.tgaColors);
        tgaBackground_->setColor(ToRgb(v.tgaBackground));
        tgaCompressed_->setChecked(v.tgaCompressed);
        tgaName_->setText(QString::fromStdString(v.tgaName));
        tgaDescription_->setText(QString::fromStdString(v.tgaDescription));
        break;
    }
    ready_ = true;
}

void SaveOptionsDialog::recompute() {
    if (lock_->isChecked()) computePreview();
}

void SaveOptionsDialog::onJpegFieldChanged() {
    if (!ready_) return;
    const int quality = IntOr(jpegQualityValue_->text(), 50);
    const int smoothing = jpegSmoothing_->value();
    if (quality == values_.jpegQuality && smoothing == values_.jpegSmoothing) return;
    {
        const QSignalBlocker quiet(jpegQuality_); // the next rule runs once, below
        jpegQuality_->setValue(quality);
    }
    onJpegOptionChanged();
}

void SaveOptionsDialog::onJpegOptionChanged() {
    if (!ready_) return;
    SaveOptionsSettings& v = values_;
    const int quality = jpegQuality_->value();
    const int colorSpace = jpegColorSpace_->currentIndex();
    const int dct = jpegDctMethod_->currentIndex();
    const bool huffman = jpegOptimalHuffman_->isChecked();
    const int smoothing = jpegSmoothing_->value();
    const bool progressive = jpegProgressive_->isChecked();
    if (quality == v.jpegQuality && colorSpace == v.jpegColorSpace && dct == v.jpegDctMethod &&
        huffman == v.jpegOptimalHuffman && smoothing == v.jpegSmoothing && progressive == v.jpegProgressive)
        return;
    v.jpegQuality = quality;
    v.jpegColorSpace = colorSpace;
    v.jpegDctMethod = dct;
    v.jpegOptimalHuffman = huffman;
    v.jpegSmoothing = smoothing;
    v.jpegProgressive = progressive;
    jpegQualityValue_->setText(QString::number(quality));
    recompute();
}

void SaveOptionsDialog::onTiffPhotometricChanged() {
    if (!ready_) return;
    {
        const QSignalBlocker quiet(tiffColors_); // adjusting one list must not adjust the other back
        tiffColors_->setCurrentIndex(
            TiffColorsAfterPhotometric(tiffPhotometric_->currentIndex(), tiffColors_->currentIndex()));
    }
    onTiffOptionChanged();
}

void SaveOptionsDialog::onTiffColorsChanged() {
    if (!ready_) return;
    {
        const QSignalBlocker quiet(tiffPhotometric_);
        tiffPhotometric_->setCurrentIndex(
            TiffPhotometricAfterColors(tiffColors_->currentIndex(), tiffPhotometric_->currentIndex()));
    }
    onTiffOptionChanged();
}

void SaveOptionsDialog::onTiffOptionChanged() {
    if (!ready_) return;
    SaveOptionsSettings& v = values_;
    const int compression = tiffCompression_->currentIndex();
    const int photometric = tiffPhotometric_->currentIndex();
    const SampleLayout layout = TiffLayout(tiffColors_->currentIndex(), photometric);
    if (compression == v.tiffCompression && photometric == v.tiffPhotometric &&
        layout == SampleLayout{v.tiffBitsPerSample, v.tiffSamplesPerPixel})
        return;
    v.tiffCompression = compression;
    v.tiffPhotometric = photometric;
    v.tiffBitsPerSample = layout.bitsPerSample;
    v.tiffSamplesPerPixel = layout.samplesPerPixel;
    recompute();
}

void SaveOptionsDialog::onGifOptionChanged() {
    if (!ready_) return;
    const int bits = gifColors_->currentIndex() + 1;
    const bool interlaced = gifInterlaced_->isChecked();
    if (bits != values_.gifBits || interlaced != values_.gifInterlaced) {
        values_.gifBits = bits;
        values_.gifInterlaced = interlaced;
        recompute();
    }
    values_.gifTransparent = gifTransparent_->isChecked();
    gifTransparentColorLabel_->setEnabled(values_.gifTransparent);
    gifTransparentColor_->setEnabled(values_.gifTransparent);
    values_.gifInterlaced = interlaced;
}

void SaveOptionsDialog::onBmpOptionChanged() {
    if (!ready_) return;
    const int colors = bmpColors_->currentIndex();
    const int compression = bmpCompression_->currentIndex() == 1 ? 1 : 0;
    if (colors == values_.bmpColors && compression == values_.bmpCompression) return;
    values_.bmpColors = colors;
    values_.bmpCompression = compression;
    recompute();
}

void SaveOptionsDialog::onPcxOptionChanged() {
    if (!ready_) return;
    const int colors = pcxColors_->currentIndex();
    const int compression = pcxCompression_->currentIndex() == 1 ? 1 : 0;
    if (colors == values_.pcxColors && compression == values_.pcxCompression) return;
    values_.pcxColors = colors;
    values_.pcxCompression = compression;
    recompute();
}

void SaveOptionsDialog::onPngOptionChanged() {
    if (!ready_) return;
    SaveOptionsSettings& v = values_;
    const int colors = pngColors_->currentIndex();
    const int filter = pngFilter_->currentIndex();
    const int compression = pngCompression_->currentIndex();
    const bool interlaced = pngInterlaced_->isChecked();
    if (colors == v.pngColors && filter == v.pngFilter && compression == v.pngCompression &&
        interlaced == v.pngInterlaced)
        return;
    v.pngColors = colors;
    v.pngFilter = filter;
    v.pngCompression = compression;
    v.pngInterlaced = interlaced;
    recompute();
}

void SaveOptionsDialog::onTgaOptionChanged() {
    if (!ready_) return;
    const int colors = tgaColors_->currentIndex();
    const bool compressed = tgaCompressed_->isChecked();
    if (colors == values_.tgaColors && compressed == values_.tgaCompressed) return;
    values_.tgaColors = colors;
    values_.tgaCompressed = compressed;
    recompute();
}

void SaveOptionsDialog::onJpeg2000FieldChanged() {
    if (!ready_) return;
    const double rate = IntOr(j2kRateValue_->text(), 1000) / 1000.0;
    if (rate == values_.j2kRate) return;
    {
        const QSignalBlocker quiet(j2kRate_);
        j2kRate_->setValue(RateShown(rate));
    }
    onJpeg2000OptionChanged();
}

void SaveOptionsDialog::onJpeg2000OptionChanged() {
    if (!ready_) return;
    const int position = j2kRate_->value();
    const int colorSpace = j2kColorSpace_->currentIndex();
    if (position / 1000.0 == values_.j2kRate && colorSpace == values_.j2kColorSpace) return;
    values_.j2kRate = position / 1000.0;
    values_.j2kColorSpace = colorSpace;
    {
        const QSignalBlocker quiet(j2kRateValue_);
        j2kRateValue_->setText(QString::number(RateShown(values_.j2kRate)));
    }
    recompute();
}

void SaveOptionsDialog::onLockClicked() {
    values_.lockPreview = lock_->isChecked();
    if (lock_->isChecked()) computePreview();
    preview_->setEnabled(!lock_->isChecked());
}

void SaveOptionsDialog::pickFromPalette(ColorPanel* panel, int count, BgrTriple& setting) {
    std::vector<Rgb> colours;
    for (const BgrTriple& t : previewParams_.palette) colours.push_back(ToRgb(t));
    if (const std::optional<Rgb> picked = PalettePicker::pick(colours, count, this)) panel->setColor(*picked);
    setting = ToBgr(panel->color());
}

void SaveOptionsDialog::pickBackground(ColorPanel* panel, int colorsPosition, BgrTriple& setting) {
    if (previewParams_.paletteCount > 0 && !previewParams_.palette.empty()) {
        const SampleLayout layout = ColorChoiceLayout(page_, colorsPosition);
        const int shift = std::min(layout.bitsPerSample * layout.samplesPerPixel, 30);
        pickFromPalette(panel, 1 << shift, setting);
        return;
    }
    if (const std::optional<Rgb> picked = prompts_.chooseColor(panel->color())) panel->setColor(*picked);
    setting = ToBgr(panel->color());
}

void SaveOptionsDialog::computePreview() {
    const std::uint64_t generation = ++generation_;
    const Raster& source = sourceView_->picture();
    if (source.empty()) {
        // No first frame could be loaded: nothing to write, nothing to show.
        pendingGeneration_ = 0;
        resultView_->setPicture(Raster());
        compressedSize_->setText(QStringLiteral("---"));
        return;
    }
    pendingGeneration_ = generation;
    worker_->submit([this, generation, page = page_, values = values_, params = previewParams_,
                     source](const std::atomic<bool>& abort) {
        int shown = -1;
        PreviewProgress progress;
        progress.abort = &abort;
        progress.bar = [this, generation, &shown](int position) {
            if (position == shown) return;
            shown = position;
            QMetaObject::invokeMethod(
                this, [this, generation, position] { showPreviewProgress(generation, position); },
                Qt::QueuedConnection);
        };
        auto outcome = std::make_shared<PreviewOutcome>();
        try {
            outcome->result = ComputeSavePreview(page, values, source, params, progress);
        } catch (const std::exception& e) {
            outcome->error = QString::fromUtf8(e.what());
        }
        if (outcome->result.aborted) return;
        QMetaObject::invokeMethod(
            this, [this, generation, outcome] { deliverPreview(generation, *outcome); }, Qt::QueuedConnection);
    });
}

void SaveOptionsDialog::showPreviewProgress(std::uint64_t generation, int position) {
    if (generation == pendingGeneration_) progress_->setValue(position);
}

void SaveOptionsDialog::deliverPreview(std::uint64_t generation, const PreviewOutcome& outcome) {
    if (generation != generation_) return; // a newer change asked for another preview
    pendingGeneration_ = 0;
    progress_->setValue(0);
    if (!outcome.error.isEmpty()) {
        prompts_.error(outcome.error);
        return;
    }
    previewParams_ = outcome.result.params;
    resultView_->setPicture(outcome.result.picture);
    compressedSize_->setText(QString::number(outcome.result.compressedSize) + QStringLiteral(" bytes"));
    resultView_->setView(sourceView_->zoom(), sourceView_->scroll());
}

} // namespace kv
