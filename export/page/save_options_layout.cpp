// The save-parameters dialog's window: the preview area, the eight format pages with
// their controls, the buttons and the two sizes.
#include "export/page/save_options_dialog.h"

#include "export/page/color_panel.h"
#include "export/page/preview_image_view.h"
#include "export/page/preview_worker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include <string>

namespace kv {

namespace {

constexpr int kThumbLength = 10;
constexpr int kPanelWidth = 40;
constexpr int kPanelHeight = 20;

// The registry's option `name` of the format a page is for, and the controls made from it:
// a list of its choices' labels, its caption, its check box.
const FormatOption& Option(ExportFormat page, const char* name) { return FormatOf(page).option(name); }

QComboBox* List(QWidget* parent, const char* objectName, const FormatOption& option) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(objectName));
    for (const OptionChoice& c : option.choices) box->addItem(QString::fromLatin1(c.label));
    return box;
}

QLabel* Caption(QWidget* parent, const char* text, QWidget* buddy) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    if (buddy) label->setBuddy(buddy);
    return label;
}

QLabel* Caption(QWidget* parent, const FormatOption& option, QWidget* buddy) { return Caption(parent, option.label, buddy); }

QCheckBox* Check(QWidget* parent, const char* objectName, const FormatOption& option) {
    auto* box = new QCheckBox(QString::fromLatin1(option.label), parent);
    box->setObjectName(QString::fromLatin1(objectName));
    return box;
}

QString PageTitle(ExportFormat page) { return QString::fromLatin1(FormatOf(page).pageTitle); }

ColorPanel* Panel(QWidget* parent, const char* name) {
    auto* panel = new ColorPanel(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFixedSize(kPanelWidth, kPanelHeight);
    return panel;
}

// A read-only value field without a border beside a track bar.
QLineEdit* ValueField(QWidget* parent, const char* name, const char* text) {
    auto* field = new QLineEdit(QString::fromLatin1(text), parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setReadOnly(true);
    field->setFrame(false);
    field->setFixedWidth(32);
    field->setStyleSheet(QStringLiteral("background: transparent"));
    return field;
}

QSlider* TrackBar(QWidget* parent, const char* name, int maximum, int tickEvery, int position) {
    auto* bar = new QSlider(Qt::Horizontal, parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setRange(0, maximum);
    bar->setPageStep(1);
    bar->setTickInterval(tickEvery);
    bar->setTickPosition(QSlider::TicksBelow);
    bar->setValue(position);
    bar->setStyleSheet(QStringLiteral("QSlider::handle:horizontal { width: %1px; }").arg(kThumbLength));
    return bar;
}

QGridLayout* PageGrid(QWidget* page) {
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(8, 6, 8, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    return grid;
}

// A closed padlock: the lock button's face.
QIcon LockIcon() {
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(Qt::black, 1.5));
    g.drawArc(QRectF(4, 1.5, 8, 9), 0, 180 * 16);
    g.drawLine(QPointF(4, 6), QPointF(4, 8));
    g.drawLine(QPointF(12, 6), QPointF(12, 8));
    g.fillRect(QRectF(2.5, 7.5, 11, 7.5), QColor(0xC0, 0x90, 0x20));
    g.drawRect(QRectF(2.5, 7.5, 11, 7.5));
    return QIcon(p);
}

} // namespace

SaveOptionsDialog::SaveOptionsDialog(UserPrompts& prompts, QWidget* parent)
    : QDialog(parent), prompts_(prompts), worker_(std::make_unique<PreviewWorker>()) {
    setObjectName(QStringLiteral("saveOptionsDialog"));
    buildWindow();
    connectHandlers();
}

void SaveOptionsDialog::buildWindow() {
    setWindowTitle(tr("Parameters preview"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont f = font();
    f.setPointSize(8);
    setFont(f);
    setFixedSize(kClientWidth, kClientHeight);

    auto* previewArea = new QFrame(this);
    previewArea->setObjectName(QStringLiteral("previewArea"));
    previewArea->setGeometry(4, 8, 512, 201);
    new QLabel(tr("Source:"), previewArea);
    previewArea->findChildren<QLabel*>().last()->move(5, 1);
    sourceView_ = new PreviewImageView(previewArea);
    sourceView_->setObjectName(QStringLiteral("sourceView"));
    sourceView_->setGeometry(6, 17, 238, 168);
    auto* resultLabel = new QLabel(tr("Result:"), previewArea);
    resultLabel->move(267, 1);
    resultView_ = new PreviewImageView(previewArea);
    resultView_->setObjectName(QStringLiteral("resultView"));
    resultView_->setGeometry(267, 17, 238, 168);
    resultView_->setAttribute(Qt::WA_TransparentForMouseEvents); // it follows the source
    progress_ = new QProgressBar(previewArea);
    progress_->setObjectName(QStringLiteral("previewProgress"));
    progress_->setGeometry(0, 191, 512, 10);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    for (PreviewImageView* view : {sourceView_, resultView_}) {
        QPalette pal = view->palette();
        pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
        view->setPalette(pal);
    }

    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("formatPages"));
    pages_->setGeometry(8, 220, 417, 165);
    pages_->setTabPosition(QTabWidget::South);
    pages_->addTab(buildJpegPage(), PageTitle(ExportFormat::Jpeg));
    pages_->addTab(buildTiffPage(), PageTitle(ExportFormat::Tiff));
    pages_->addTab(buildGifPage(), PageTitle(ExportFormat::Gif));
    pages_->addTab(buildBmpPage(), PageTitle(ExportFormat::Bmp));
    pages_->addTab(buildPcxPage(), PageTitle(ExportFormat::Pcx));
    pages_->addTab(buildPngPage(), PageTitle(ExportFormat::Png));
    pages_->addTab(buildTgaPage(), PageTitle(ExportFormat::Tga));
    pages_->addTab(buildJpeg2000Page(), PageTitle(ExportFormat::Jpeg2000));

    ok_ = new QPushButton(tr("OK"), this);
    ok_->setObjectName(QStringLiteral("okButton"));
    ok_->setGeometry(432, 220, 85, 23);
    ok_->setDefault(true);
    cancel_ = new QPushButton(tr("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    cancel_->setGeometry(432, 248, 85, 23);
    preview_ = new QPushButton(tr("&Preview"), this);
    preview_->setObjectName(QStringLiteral("previewButton"));
    preview_->setGeometry(432, 276, 85, 23);
    lock_ = new QToolButton(this);
    lock_->setObjectName(QStringLiteral("lockButton"));
    lock_->setGeometry(432, 308, 25, 25);
    lock_->setCheckable(true);
    lock_->setChecked(true);
    lock_->setIcon(LockIcon());
    lock_->setToolTip(tr("Lock preview"));

    auto* originalCaption = new QLabel(tr("Original size:"), this);
    originalCaption->move(24, 398);
    originalSize_ = new QLabel(QStringLiteral("---"), this);
    originalSize_->setObjectName(QStringLiteral("originalSize"));
    originalSize_->setGeometry(97, 398, 130, 15);
    auto* compressedCaption = new QLabel(tr("Compressed size:"), this);
    compressedCaption->move(232, 398);
    compressedSize_ = new QLabel(QStringLiteral("---"), this);
    compressedSize_->setObjectName(QStringLiteral("compressedSize"));
    compressedSize_->setGeometry(337, 398, 180, 15);

    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

QWidget* SaveOptionsDialog::buildJpegPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("jpegPage"));
    auto* grid = PageGrid(page);
    const FormatOption& quality = Option(ExportFormat::Jpeg, "quality");
    const FormatOption& smoothing = Option(ExportFormat::Jpeg, "smoothing");
    const JpegOptions defaults;
    jpegQualityValue_ = ValueField(page, "jpegQualityValue", std::to_string(defaults.quality).c_str());
    jpegQuality_ = TrackBar(page, "jpegQuality", int(quality.max), 5, defaults.quality);
    grid->addWidget(Caption(page, quality, jpegQuality_), 0, 0);
    grid->addWidget(jpegQualityValue_, 0, 1);
    grid->addWidget(jpegQuality_, 0, 2);

    auto* advanced = new QGroupBox(tr(" Advanced "), page);
    auto* inner = new QGridLayout(advanced);
    inner->setContentsMargins(6, 4, 6, 4);
    inner->setVerticalSpacing(3);
    jpegDctMethod_ = List(advanced, "jpegDctMethod", Option(ExportFormat::Jpeg, "dct"));
    jpegSmoothing_ = new QSpinBox(advanced);
    jpegSmoothing_->setObjectName(QStringLiteral("jpegSmoothing"));
    jpegSmoothing_->setRange(int(smoothing.min), int(smoothing.max));
    jpegSmoothing_->setValue(defaults.smoothing);
    jpegColorSpace_ = List(advanced, "jpegColorSpace", Option(ExportFormat::Jpeg, "color-space"));
    jpegOptimalHuffman_ = Check(advanced, "jpegOptimalHuffman", Option(ExportFormat::Jpeg, "optimal-huffman"));
    jpegProgressive_ = Check(advanced, "jpegProgressive", Option(ExportFormat::Jpeg, "progressive"));
    inner->addWidget(Caption(advanced, Option(ExportFormat::Jpeg, "dct"), jpegDctMethod_), 0, 0);
    inner->addWidget(jpegDctMethod_, 0, 1);
    inner->addWidget(jpegOptimalHuffman_, 0, 2);
    inner->addWidget(Caption(advanced, smoothing, jpegSmoothing_), 1, 0);
    inner->addWidget(jpegSmoothing_, 1, 1);
    inner->addWidget(jpegProgressive_, 1, 2);
    inner->addWidget(Caption(advanced, Option(ExportFormat::Jpeg, "color-space"), jpegColorSpace_), 2, 0);
    inner->addWidget(jpegColorSpace_, 2, 1);
    grid->addWidget(advanced, 1, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    return page;
}

QWidget* SaveOptionsDialog::buildTiffPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tiffPage"));
    auto* grid = PageGrid(page);
    const FormatOption& compression = Option(ExportFormat::Tiff, "compression");
    const FormatOption& photometric = Option(ExportFormat::Tiff, "photometric");
    const FormatOption& colors = Option(ExportFormat::Tiff, "colors");
    tiffCompression_ = List(page, "tiffCompression", compression);
    tiffPhotometric_ = List(page, "tiffPhotometric", photometric);
    tiffColors_ = List(page, "tiffColors", colors);
    grid->addWidget(Caption(page, compression, tiffCompression_), 0, 0);
    grid->addWidget(tiffCompression_, 0, 1);
    grid->addWidget(Caption(page, photometric, tiffPhotometric_), 1, 0);
    grid->addWidget(tiffPhotometric_, 1, 1);
    grid->addWidget(Caption(page, colors, tiffColors_), 2, 0);
    grid->addWidget(tiffColors_, 2, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(3, 1);
    return page;
}

QWidget* SaveOptionsDialog::buildGifPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("gifPage"));
    auto* grid = PageGrid(page);
    gifColors_ = List(page, "gifColors", Option(ExportFormat::Gif, "colors"));
    gifTransparent_ = Check(page, "gifTransparent", Option(ExportFormat::Gif, "transparent"));
    gifTransparent_->setLayoutDirection(Qt::RightToLeft); // caption before the box
    gifTransparentColor_ = Panel(page, "gifTransparentColor");
    gifTransparentColorLabel_ = Caption(page, "T&ransparent color:", gifTransparentColor_);
    gifTransparentColorLabel_->setObjectName(QStringLiteral("gifTransparentColorLabel"));
    gifInterlaced_ = Check(page, "gifInterlaced", Option(ExportFormat::Gif, "interlaced"));
    gifInterlaced_->setLayoutDirection(Qt::RightToLeft);
    gifBackground_ = Panel(page, "gifBackground");
    grid->addWidget(Caption(page, Option(ExportFormat::Gif, "colors"), gifColors_), 0, 0);
    grid->addWidget(gifColors_, 0, 1);
    grid->addWidget(gifTransparent_, 1, 0, Qt::AlignLeft);
    grid->addWidget(gifTransparentColorLabel_, 2, 0);
    grid->addWidget(gifTransparentColor_, 2, 1);
    grid->addWidget(gifInterlaced_, 3, 0, Qt::AlignLeft);
    grid->addWidget(Caption(page, Option(ExportFormat::Gif, "background"), gifBackground_), 4, 0);
    grid->addWidget(gifBackground_, 4, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(5, 1);
    return page;
}

QWidget* SaveOptionsDialog::buildBmpPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("bmpPage"));
    auto* grid = PageGrid(page);
    bmpCompression_ = List(page, "bmpCompression", Option(ExportFormat::Bmp, "compression"));
    bmpColors_ = List(page, "bmpColors", Option(ExportFormat::Bmp, "colors"));
    grid->addWidget(Caption(page, Option(ExportFormat::Bmp, "compression"), bmpCompression_), 0, 0);
    grid->addWidget(bmpCompression_, 0, 1);
    grid->addWidget(Caption(page, Option(ExportFormat::Bmp, "colors"), bmpColors_), 1, 0);
    grid->addWidget(bmpColors_, 1, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(2, 1);
    return page;
}

QWidget* SaveOptionsDialog::buildPcxPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("pcxPage"));
    auto* grid = PageGrid(page);
    pcxCompression_ = List(page, "pcxCompression", Option(ExportFormat::Pcx, "compression"));
    pcxColors_ = List(page, "pcxColors", Option(ExportFormat::Pcx, "colors"));
    grid->addWidget(Caption(page, Option(ExportFormat::Pcx, "compression"), pcxCompression_), 0, 0);
    grid->addWidget(pcxCompression_, 0, 1);
    grid->addWidget(Caption(page, Option(ExportFormat::Pcx, "colors"), pcxColors_), 1, 0);
    grid->addWidget(pcxColors_, 1, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(2, 1);
    return page;
}

QWidget* SaveOptionsDialog::buildPngPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("pngPage"));
    auto* grid = PageGrid(page);
    pngColors_ = List(page, "pngColors", Option(ExportFormat::Png, "colors"));
    pngBackground_ = Panel(page, "pngBackground");
    grid->addWidget(Caption(page, Option(ExportFormat::Png, "colors"), pngColors_), 0, 0);
    grid->addWidget(pngColors_, 0, 1);
    grid->addWidget(Caption(page, Option(ExportFormat::Png, "background"), pngBackground_), 1, 0);
    grid->addWidget(pngBackground_, 1, 1);

    auto* advanced = new QGroupBox(tr(" Advanced "), page);
    auto* inner = new QGridLayout(advanced);
    inner->setContentsMargins(6, 4, 6, 4);
    pngFilter_ = List(advanced, "pngFilter", Option(ExportFormat::Png, "png-filter"));
    pngCompression_ = List(advanced, "pngCompression", Option(ExportFormat::Png, "png-compression"));
    pngInterlaced_ = Check(advanced, "pngInterlaced", Option(ExportFormat::Png, "interlaced"));
    pngInterlaced_->setLayoutDirection(Qt::RightToLeft);
    inner->addWidget(Caption(advanced, Option(ExportFormat::Png, "png-filter"), pngFilter_), 0, 0);
    inner->addWidget(pngFilter_, 0, 1);
    inner->addWidget(Caption(advanced, Option(ExportFormat::Png, "png-compression"), pngCompression_), 1, 0);
    inner->addWidget(pngCompression_, 1, 1);
    inner->addWidget(pngInterlaced_, 2, 0, Qt::AlignLeft);
    grid->addWidget(advanced, 0, 2, 3, 1);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(2, 1);
    return page;
}

QWidget* SaveOptionsDialog::buildTgaPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tgaPage"));
    auto* grid = PageGrid(page);
    tgaColors_ = List(page, "tgaColors", Option(ExportFormat::Tga, "colors"));
    tgaBackground_ = Panel(page, "tgaBackground");
    tgaCompressed_ = Check(page, "tgaCompressed", Option(ExportFormat::Tga, "compression"));
    tgaCompressed_->setLayoutDirection(Qt::RightToLeft);
    tgaName_ = new QLineEdit(page);
    tgaName_->setObjectName(QStringLiteral("tgaName"));
    tgaName_->setFixedWidth(298);
    tgaDescription_ = new QLineEdit(page);
    tgaDescription_->setObjectName(QStringLiteral("tgaDescription"));
    tgaDescription_->setFixedWidth(298);
    grid->addWidget(Caption(page, Option(ExportFormat::Tga, "colors"), tgaColors_), 0, 0);
    grid->addWidget(tgaColors_, 0, 1, Qt::AlignLeft);
    grid->addWidget(Caption(page, Option(ExportFormat::Tga, "background"), tgaBackground_), 1, 0);
    grid->addWidget(tgaBackground_, 1, 1);
    grid->addWidget(tgaCompressed_, 2, 0, Qt::AlignLeft);
    grid->addWidget(Caption(page, Option(ExportFormat::Tga, "name"), tgaName_), 3, 0);
    grid->addWidget(tgaName_, 3, 1);
    grid->addWidget(Caption(page, Option(ExportFormat::Tga, "description"), tgaDescription_), 4, 0);
    grid->addWidget(tgaDescription_, 4, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(5, 1);
    return page;
}

QWidget* SaveOptionsDialog::buildJpeg2000Page() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("jpeg2000Page"));
    auto* grid = PageGrid(page);
    // The track bar shows the rate in thousandths.
    const FormatOption& rate = Option(ExportFormat::Jpeg2000, "rate");
    const int shown = int(J2kOptions{}.rate * 1000);
    j2kRateValue_ = ValueField(page, "j2kRateValue", std::to_string(shown).c_str());
    j2kRate_ = TrackBar(page, "j2kRate", int(rate.max * 1000), 20, shown);
    j2kColorSpace_ = List(page, "j2kColorSpace", Option(ExportFormat::Jpeg2000, "color-space"));
    grid->addWidget(Caption(page, rate, j2kRate_), 0, 0);
    grid->addWidget(j2kRateValue_, 0, 1);
    grid->addWidget(j2kRate_, 0, 2);
    grid->addWidget(Caption(page, Option(ExportFormat::Jpeg2000, "color-space"), j2kColorSpace_), 1, 0);
    grid->addWidget(j2kColorSpace_, 1, 1, 1, 2, Qt::AlignLeft);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(2, 1);
    return page;
}

} // namespace kv
