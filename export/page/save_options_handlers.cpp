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

// Rgb is built from red, green and blue, while a BgrTriple names the same three channels; these
// two convert between the settings' triples and the colour panels.
Rgb ToRgb(const BgrTriple& t) { return MakeRgb(t.red, t.green, t.blue); }
BgrTriple ToBgr(Rgb c) { return {BlueOf(c), GreenOf(c), RedOf(c)}; }

// The rate as the value field and the track bar show it. The small bias keeps a rate
// that came from a position (position / 1000) at that position despite binary fractions.
int RateShown(double rate) { return int(std::trunc(rate * 1000 + 1e-9)); }

// The BMP and PCX pages' lists: the colours and "RLE" at position 1 of the compression.
template <class Options>
void ShowColorsCompression(const Options& options, QComboBox* colors, QComboBox* compression) {
    // Position 1 of the compression list means RLE and any other position means none; the colours
    // list position is stored as it is.
    compression->setCurrentIndex(options.rle ? 1 : 0);
    colors->setCurrentIndex(options.colors);
}

void SetEnabled(std::initializer_list<QWidget*> controls, bool enabled) {
    for (QWidget* control : controls) control->setEnabled(enabled);
}

// Surrounding spaces are trimmed before parsing; text that is not a whole number gives `fallback`,
// e.g. " 75 " gives 75 while "7a" or empty text gives the fallback.
int IntOr(const QString& text, int fallback) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

} // namespace

SaveOptionsDialog::~SaveOptionsDialog() {
    worker_.reset(); // waits for a running preview before the widgets it reports to go
}

// Every option handler returns at once while ready_ is clear, so these connections, made at
// construction, do nothing until startShowing sets it.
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
        // The palette offered has 2^bitsPerSample entries of the layout the GIF colour choice
        // writes, e.g. 8 bits give 256.
        pickFromPalette(gifTransparentColor_, 1 << LayoutOf(values_.gif).bitsPerSample,
                        values_.gif.transparentColor);
    });
    connect(gifBackground_, &ColorPanel::clicked, this,
            [this] {
                pickFromPalette(gifBackground_, 1 << LayoutOf(values_.gif).bitsPerSample, values_.gif.background);
            });

    for (QComboBox* list : {bmpCompression_, bmpColors_})
        connect(list, &QComboBox::currentIndexChanged, this,
                [this] { onColorsCompressionChanged(values_.bmp, bmpColors_, bmpCompression_); });
    for (QComboBox* list : {pcxCompression_, pcxColors_})
        connect(list, &QComboBox::currentIndexChanged, this,
                [this] { onColorsCompressionChanged(values_.pcx, pcxColors_, pcxCompression_); });

    for (QComboBox* list : {pngColors_, pngFilter_, pngCompression_})
        connect(list, &QComboBox::currentIndexChanged, this, &SaveOptionsDialog::onPngOptionChanged);
    connect(pngInterlaced_, &QCheckBox::toggled, this, &SaveOptionsDialog::onPngOptionChanged);
    connect(pngBackground_, &ColorPanel::clicked, this,
            [this] { pickBackground(pngBackground_, values_.png.colors, values_.png.background); });

    connect(tgaColors_, &QComboBox::currentIndexChanged, this, &SaveOptionsDialog::onTgaOptionChanged);
    connect(tgaCompressed_, &QCheckBox::toggled, this, &SaveOptionsDialog::onTgaOptionChanged);
    connect(tgaBackground_, &ColorPanel::clicked, this,
            [this] { pickBackground(tgaBackground_, values_.tga.colors, values_.tga.background); });
    // Each line edit writes its own TgaOptions field through the pointer-to-member; typing stores
    // the text but starts no preview.
    for (auto [field, text] : {std::pair{tgaName_, &TgaOptions::name}, {tgaDescription_, &TgaOptions::description}})
        connect(field, &QLineEdit::textChanged, this, [this, text](const QString& typed) {
            if (ready_) values_.tga.*text = typed.toStdString();
        });

    connect(j2kRateValue_, &QLineEdit::textChanged, this, &SaveOptionsDialog::onJpeg2000FieldChanged);
    connect(j2kRate_, &QSlider::valueChanged, this, &SaveOptionsDialog::onJpeg2000OptionChanged);
    connect(j2kColorSpace_, &QComboBox::currentIndexChanged, this, &SaveOptionsDialog::onJpeg2000OptionChanged);
}

// exec() shows the dialog, and its showEvent resets the values to the defaults, so `settings` is
// only written here, never read; any result other than Accepted leaves it untouched.
bool SaveOptionsDialog::ask(ExportFormat format, const Raster& firstFrame, ExportSettings& settings) {
    prepare(format, firstFrame);
    if (exec() != QDialog::Accepted) return false;
    StoreSaveOptions(page_, values_, settings);
    return true;
}

// Every tab is hidden except one whose text equals the format's page title, which becomes current;
// the source view shows firstFrame at zoom 1, while the result view and both sizes start blank.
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

// Only a show the program asks for, as exec() does, starts a fresh showing; a spontaneous one from
// the window system, such as restoring a minimized window, keeps the values the user has chosen.
void SaveOptionsDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!e->spontaneous()) startShowing();
}

void SaveOptionsDialog::done(int result) {
    // A preview still on its way belongs to a showing that is over.
    ++generation_;
    // With generation_ advanced, a late outcome fails deliverPreview's check and late progress
    // fails showPreviewProgress's; the job itself is not aborted here.
    pendingGeneration_ = 0;
    progress_->setValue(0);
    QDialog::done(result);
}

// Each showing starts from default values, so choices from an earlier showing do not carry over;
// setChecked does not emit clicked, so onLockClicked does not run here.
void SaveOptionsDialog::startShowing() {
    values_ = SaveOptionsSettings{};
    ready_ = true;
    lock_->setChecked(values_.lockPreview);
    preview_->setEnabled(!lock_->isChecked());
    fillActivePage();
    // The first preview is computed whether or not the lock is set.
    computePreview();
}

// ready_ is cleared so the signals fired by the setters below do not reach the handlers, which
// would take the filling for user changes; only the visible page's controls are filled.
void SaveOptionsDialog::fillActivePage() {
    ready_ = false;
    const SaveOptionsSettings& v = values_;
    // The original size comes from the picture prepare put in the source view.
    originalSize_->setText(QString::number(UncompressedSize(sourceView_->picture())) + QStringLiteral(" bytes"));
    switch (page_) {
    case ExportFormat::Jpeg:
        jpegQualityValue_->setText(QString::number(v.jpeg.quality));
        jpegQuality_->setValue(v.jpeg.quality);
        jpegColorSpace_->setCurrentIndex(int(v.jpeg.colorSpace));
        jpegDctMethod_->setCurrentIndex(int(v.jpeg.dctMethod));
        jpegOptimalHuffman_->setChecked(v.jpeg.optimalHuffman);
        jpegProgressive_->setChecked(v.jpeg.progressive);
        jpegSmoothing_->setValue(v.jpeg.smoothing);
        break;
    case ExportFormat::Jpeg2000:
        // The field and the track bar hold the rate in thousandths, e.g. a rate of 0.25 shows as
        // 250.
        j2kRateValue_->setText(QString::number(RateShown(v.j2k.rate)));
        j2kRate_->setValue(RateShown(v.j2k.rate));
        j2kColorSpace_->setCurrentIndex(int(v.j2k.colorSpace));
        break;
    case ExportFormat::Tiff:
        tiffCompression_->setCurrentIndex(int(v.tiff.compression));
        tiffPhotometric_->setCurrentIndex(int(v.tiff.photometric));
        {
            // The colours list is positioned from the layout the TIFF options write, together with
            // the photometric choice.
            const SampleLayout layout = LayoutOf(v.tiff);
            tiffColors_->setCurrentIndex(
                TiffColorsOnFill(layout.bitsPerSample, layout.samplesPerPixel, int(v.tiff.photometric)));
        }
        break;
    case ExportFormat::Gif:
        gifColors_->setCurrentIndex(v.gif.colors);
        gifTransparent_->setChecked(v.gif.transparent);
        SetEnabled({gifTransparentColorLabel_, gifTransparentColor_}, v.gif.transparent);
        gifTransparentColor_->setColor(ToRgb(v.gif.transparentColor));
        gifBackground_->setColor(ToRgb(v.gif.background));
        gifInterlaced_->setChecked(v.gif.interlaced);
        break;
    case ExportFormat::Bmp: ShowColorsCompression(v.bmp, bmpColors_, bmpCompression_); break;
    case ExportFormat::Pcx: ShowColorsCompression(v.pcx, pcxColors_, pcxCompression_); break;
    case ExportFormat::Png:
        pngColors_->setCurrentIndex(v.png.colors);
        pngInterlaced_->setChecked(v.png.interlaced);
        pngBackground_->setColor(ToRgb(v.png.background));
        pngFilter_->setCurrentIndex(int(v.png.filter));
        pngCompression_->setCurrentIndex(v.png.compression);
        break;
    case ExportFormat::Tga:
        tgaColors_->setCurrentIndex(v.tga.colors);
        tgaBackground_->setColor(ToRgb(v.tga.background));
        tgaCompressed_->setChecked(v.tga.compressed);
        tgaName_->setText(QString::fromStdString(v.tga.name));
        tgaDescription_->setText(QString::fromStdString(v.tga.description));
        break;
    }
    ready_ = true;
}

// With the lock released, changes only update values_, and the preview waits for the Preview
// button.
void SaveOptionsDialog::recompute() {
    if (lock_->isChecked()) computePreview();
}

// Unreadable text falls back to 50. The track bar is set silently, and onJpegOptionChanged then
// reads every control once; e.g. text "80" over a stored 75 moves the bar to 80 and stores quality
// 80. setValue clamps to the bar's range, so the stored quality never leaves it.
void SaveOptionsDialog::onJpegFieldChanged() {
    if (!ready_) return;
    const int quality = IntOr(jpegQualityValue_->text(), 50);
    const int smoothing = jpegSmoothing_->value();
    if (quality == values_.jpeg.quality && smoothing == values_.jpeg.smoothing) return;
    {
        const QSignalBlocker quiet(jpegQuality_); // the next rule runs once, below
        jpegQuality_->setValue(quality);
    }
    onJpegOptionChanged();
}

void SaveOptionsDialog::onJpegOptionChanged() {
    if (!ready_) return;
    // Quality comes from the track bar, not the field. Writing the field back emits textChanged,
    // and onJpegFieldChanged then returns at once because its two values now match values_.
    const JpegOptions chosen{jpegQuality_->value(),
                             JpegColorSpace(jpegColorSpace_->currentIndex()),
                             JpegDctMethod(jpegDctMethod_->currentIndex()),
                             jpegOptimalHuffman_->isChecked(),
                             jpegSmoothing_->value(),
                             jpegProgressive_->isChecked()};
    if (chosen == values_.jpeg) return;
    values_.jpeg = chosen;
    jpegQualityValue_->setText(QString::number(chosen.quality));
    recompute();
}

// The photometric choice can move the colours list; the blocker keeps onTiffColorsChanged from
// moving the photometric list back, and onTiffOptionChanged runs once for both.
void SaveOptionsDialog::onTiffPhotometricChanged() {
    if (!ready_) return;
    {
        const QSignalBlocker quiet(tiffColors_); // adjusting one list must not adjust the other back
        tiffColors_->setCurrentIndex(
            TiffColorsAfterPhotometric(tiffPhotometric_->currentIndex(), tiffColors_->currentIndex()));
    }
    onTiffOptionChanged();
}

// The mirror of onTiffPhotometricChanged: a colours choice can move the photometric list,
// silently.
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
    const TiffOptions chosen{TiffCompression(tiffCompression_->currentIndex()),
                             TiffPhotometric(tiffPhotometric_->currentIndex()), tiffColors_->currentIndex()};
    // Colours that write the same layout (any of them under "CMYK") are no change.
    if (chosen.compression == v.tiff.compression && chosen.photometric == v.tiff.photometric &&
        LayoutOf(chosen) == LayoutOf(v.tiff))
        return;
    v.tiff = chosen;
    recompute();
}

// Colours and interlacing change the written file and start a preview; transparency is stored and
// enables the colour panel without starting one.
void SaveOptionsDialog::onGifOptionChanged() {
    if (!ready_) return;
    const int colors = gifColors_->currentIndex();
    const bool interlaced = gifInterlaced_->isChecked();
    if (colors != values_.gif.colors || interlaced != values_.gif.interlaced) {
        values_.gif.colors = colors;
        values_.gif.interlaced = interlaced;
        recompute();
    }
    values_.gif.transparent = gifTransparent_->isChecked();
    SetEnabled({gifTransparentColorLabel_, gifTransparentColor_}, values_.gif.transparent);
    values_.gif.interlaced = interlaced;
}

// Options needs operator==; equal options start no preview, so choosing the same entry again costs
// nothing.
template <class Options>
void SaveOptionsDialog::storeChosen(Options& stored, const Options& chosen) {
    if (chosen == stored) return;
    stored = chosen;
    recompute();
}

template <class Options>
void SaveOptionsDialog::onColorsCompressionChanged(Options& stored, const QComboBox* colors,
                                                   const QComboBox* compression) {
    // The aggregate takes the colours position first and the RLE flag second, the same reading
    // ShowColorsCompression uses.
    if (ready_) storeChosen(stored, Options{colors->currentIndex(), compression->currentIndex() == 1});
}

void SaveOptionsDialog::onPngOptionChanged() {
    if (!ready_) return;
    PngOptions chosen = values_.png; // the background is its panel's
    chosen.colors = pngColors_->currentIndex();
    chosen.filter = PngFilter(pngFilter_->currentIndex());
    chosen.compression = pngCompression_->currentIndex();
    chosen.interlaced = pngInterlaced_->isChecked();
    storeChosen(values_.png, chosen);
}

void SaveOptionsDialog::onTgaOptionChanged() {
    if (!ready_) return;
    TgaOptions chosen = values_.tga; // the background, name and description are their fields'
    chosen.colors = tgaColors_->currentIndex();
    chosen.compressed = tgaCompressed_->isChecked();
    storeChosen(values_.tga, chosen);
}

// Unreadable text falls back to 1000, a rate of 1.0; e.g. "250" gives 0.25, which sets the track
// bar silently to 250 before onJpeg2000OptionChanged reads both controls.
void SaveOptionsDialog::onJpeg2000FieldChanged() {
    if (!ready_) return;
    const double rate = IntOr(j2kRateValue_->text(), 1000) / 1000.0;
    if (rate == values_.j2k.rate) return;
    {
        const QSignalBlocker quiet(j2kRate_);
        j2kRate_->setValue(RateShown(rate));
    }
    onJpeg2000OptionChanged();
}

void SaveOptionsDialog::onJpeg2000OptionChanged() {
    if (!ready_) return;
    // The rate is stored as the bar position in thousandths, e.g. position 250 stores 0.25; the
    // field is then written silently so onJpeg2000FieldChanged does not run again.
    const int position = j2kRate_->value();
    const auto colorSpace = J2kColorSpace(j2kColorSpace_->currentIndex());
    if (position / 1000.0 == values_.j2k.rate && colorSpace == values_.j2k.colorSpace) return;
    values_.j2k.rate = position / 1000.0;
    values_.j2k.colorSpace = colorSpace;
    {
        const QSignalBlocker quiet(j2kRateValue_);
        j2kRateValue_->setText(QString::number(RateShown(values_.j2k.rate)));
    }
    recompute();
}

// Locking computes a preview at once for the current values; unlocking leaves that to the Preview
// button.
void SaveOptionsDialog::onLockClicked() {
    values_.lockPreview = lock_->isChecked();
    if (lock_->isChecked()) computePreview();
    preview_->setEnabled(!lock_->isChecked());
}

// The choice is offered from the palette of the last colour-reduced preview, with `count` passed
// as its size. A cancelled pick leaves the panel as it was, and `setting` is written from the
// panel either way.
void SaveOptionsDialog::pickFromPalette(ColorPanel* panel, int count, BgrTriple& setting) {
    std::vector<Rgb> colours;
    for (const BgrTriple& t : previewParams_.palette) colours.push_back(ToRgb(t));
    if (const std::optional<Rgb> picked = PalettePicker::pick(colours, count, this)) panel->setColor(*picked);
    setting = ToBgr(panel->color());
}

// With a palette from the last preview, the count is 2^(bits per sample × samples per pixel) of
// the chosen colours, the exponent capped at 30 so the shift stays within int; e.g. 8 bits × 1
// sample gives 256. Otherwise the colour is asked for through prompts_.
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

// Each call takes a new generation, so only the outcome of the latest call is shown.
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
    // The job captures copies of the page, the values, the palette record and the source picture,
    // so it never reads the dialog's members while the user-interface thread changes them; `this`
    // is shared only for posting back.
    worker_->submit([this, generation, page = page_, values = values_, params = previewParams_,
                     source](const std::atomic<bool>& abort) {
        // shown stops a repeated position from posting the same update again.
        int shown = -1;
        PreviewProgress progress;
        progress.abort = &abort;
        progress.bar = [this, generation, &shown](int position) {
            if (position == shown) return;
            shown = position;
            // Widgets are touched only on the user-interface thread, so the position is posted
            // there with a queued call.
            QMetaObject::invokeMethod(
                this, [this, generation, position] { showPreviewProgress(generation, position); },
                Qt::QueuedConnection);
        };
        // Held by shared_ptr so the posted functor shares the outcome rather than copying the
        // result.
        auto outcome = std::make_shared<PreviewOutcome>();
        // A thrown exception becomes the outcome's error, reported later through prompts_.
        try {
            outcome->result = ComputeSavePreview(page, values, source, params, progress);
        } catch (const std::exception& e) {
            outcome->error = QString::fromUtf8(e.what());
        }
        // An aborted job was replaced by a newer submit or stopped by the worker's end; it posts
        // nothing, and the newer generation's outcome clears the pending state.
        if (outcome->result.aborted) return;
        QMetaObject::invokeMethod(
            this, [this, generation, outcome] { deliverPreview(generation, *outcome); }, Qt::QueuedConnection);
    });
}

// Progress of any generation but the pending one is ignored, including all progress after done().
void SaveOptionsDialog::showPreviewProgress(std::uint64_t generation, int position) {
    if (generation == pendingGeneration_) progress_->setValue(position);
}

void SaveOptionsDialog::deliverPreview(std::uint64_t generation, const PreviewOutcome& outcome) {
    if (generation != generation_) return; // a newer change asked for another preview
    pendingGeneration_ = 0;
    progress_->setValue(0);
    // An error is only reported; the previous picture, size and palette record stay.
    if (!outcome.error.isEmpty()) {
        prompts_.error(outcome.error);
        return;
    }
    // Stored so the palette pickers offer this preview's colours.
    previewParams_ = outcome.result.params;
    resultView_->setPicture(outcome.result.picture);
    compressedSize_->setText(QString::number(outcome.result.compressedSize) + QStringLiteral(" bytes"));
    // The result view is realigned with the source's current zoom and scroll.
    resultView_->setView(sourceView_->zoom(), sourceView_->scroll());
}

} // namespace kv
