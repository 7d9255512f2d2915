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

namespace kv {

namespace {

constexpr int kThumbLength = 10;
constexpr int kPanelWidth = 40;
constexpr int kPanelHeight = 20;

QComboBox* List(QWidget* parent, const char* name, std::initializer_list<const char*> items) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    for (const char* item : items) box->addItem(QString::fromLatin1(item));
    return box;
}

QLabel* Caption(QWidget* parent, const char* text, QWidget* buddy) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    if (buddy) label->setBuddy(buddy);
    return label;
}

QCheckBox* Check(QWidget* parent, const char* name, const char* text) {
    auto* box = new QCheckBox(QString::fromLatin1(text), parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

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
    setWindowTitle(QStringLiteral("Parameters preview"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont f = font();
    f.setPointSize(8);
    setFont(f);
    setFixedSize(kClientWidth, kClientHeight);

    auto* previewArea = new QFrame(this);
    previewArea->setObjectName(QStringLiteral("previewArea"));
    previewArea->setGeometry(4, 8, 512, 201);
    new QLabel(QStringLiteral("Source:"), previewArea);
    previewArea->findChildren<QLabel*>().last()->move(5, 1);
    sourceView_ = new PreviewImageView(previewArea);
    sourceView_->setObjectName(QStringLiteral("sourceView"));
    sourceView_->setGeometry(6, 17, 238, 168);
    auto* resultLabel = new QLabel(QStringLiteral("Result:"), previewArea);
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
    pages_->addTab(buildJpegPage(), QStringLiteral("JPEG"));
    pages_->addTab(buildTiffPage(), QStringLiteral("TIFF"));
    pages_->addTab(buildGifPage(), QStringLiteral("GIF"));
    pages_->addTab(buildBmpPage(), QStringLiteral("BMP"));
    pages_->addTab(buildPcxPage(), QStringLiteral("PCX"));
    pages_->addTab(buildPngPage(), QStringLiteral("PNG"));
    pages_->addTab(buildTgaPage(), QStringLiteral("TGA"));
    pages_->addTab(buildJpeg2000Page(), QStringLiteral("JPEG2000"));

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("okButton"));
    ok_->setGeometry(432, 220, 85, 23);
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    cancel_->setGeometry(432, 248, 85, 23);
    preview_ = new QPushButton(QStringLiteral("&Preview"), this);
    preview_->setObjectName(QStringLiteral("previewButton"));
    preview_->setGeometry(432, 276, 85, 23);
    lock_ = new QToolButton(this);
    lock_->setObjectName(QStringLiteral("lockButton"));
    lock_->setGeometry(432, 308, 25, 25);
    lock_->setCheckable(true);
    lock_->setChecked(true);
    lock_->setIcon(LockIcon());
    lock_->setToolTip(QStringLiteral("Lock preview"));

    auto* originalCaption = new QLabel(QStringLiteral("Original size:"), this);
    originalCaption->move(24, 398);
    originalSize_ = new QLabel(QStringLiteral("---"), this);
    originalSize_->setObjectName(QStringLiteral("originalSize"));
    originalSize_->setGeometry(97, 398, 130, 15);
    auto* compressedCaption = new QLabel(QStringLiteral("Compressed size:"), this);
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
    jpegQualityValue_ = ValueField(page, "jpegQualityValue", "50");
    jpegQuality_ = TrackBar(page, "jpegQuality", 100, 5, 50);
    grid->addWidget(Caption(page, "&Quality:", jpegQuality_), 0, 0);
    grid->addWidget(jpegQualityValue_, 0, 1);
    grid->addWidget(jpegQuality_, 0, 2);

    auto* advanced = new QGroupBox(QStringLiteral(" Advanced "), page);
    auto* inner = new QGridLayout(advanced);
    inner->setContentsMargins(6, 4, 6, 4);
    inner->setVerticalSpacing(3);
    jpegDctMethod_ = List(advanced, "jpegDctMethod", {"ISLOW", "IFAST", "FLOAT"});
    jpegSmoothing_ = new QSpinBox(advanced);
    jpegSmoothing_->setObjectName(QStringLiteral("jpegSmoothing"));
    jpegSmoothing_->setRange(0, 100);
    jpegSmoothing_->setValue(0);
    jpegColorSpace_ = List(advanced, "jpegColorSpace", {"RGB", "GrayScale", "YCbCr", "CMYK", "YCbCrK"});
    jpegOptimalHuffman_ = Check(advanced, "jpegOptimalHuffman", "&Optimal Huffman");
    jpegProgressive_ = Check(advanced, "jpegProgressive", "P&rogressive");
    inner->addWidget(Caption(advanced, "&DCT method:", jpegDctMethod_), 0, 0);
    inner->addWidget(jpegDctMethod_, 0, 1);
    inner->addWidget(jpegOptimalHuffman_, 0, 2);
    inner->addWidget(Caption(advanced, "&Smoothing factor:", jpegSmoothing_), 1, 0);
    inner->addWidget(jpegSmoothing_, 1, 1);
    inner->addWidget(jpegProgressive_, 1, 2);
    inner->addWidget(Caption(advanced, "Color space:", jpegColorSpace_), 2, 0);
    inner->addWidget(jpegColorSpace_, 2, 1);
    grid->addWidget(advanced, 1, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    return page;
}

QWidget* SaveOptionsDialog::buildTiffPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tiffPage"));
    auto* grid = PageGrid(page);
    tiffCompression_ = List(page, "tiffCompression", {"UNCOMPRESSED", "CCITT1D", "G3FAX1D", "G3FAX2D", "G4FAX", "LZW",
                                                      "OLDJPEG", "JPEG", "PACKBITS"});
    tiffPhotometric_ = List(page, "tiffPhotometric", {"WHITEISZERO/Gray", "BLACKISZERO/Gray", "RGB", "RGBPALETTE",
                                                      "TRANSPMASK", "CMYK", "YCBCR", "CIELAB"});
    tiffColors_ = List(page, "tiffColors", {"B/W", "16", "256", "65536", "16M"});
    grid->addWidget(Caption(page, "&Compression:", tiffCompression_), 0, 0);
    grid->addWidget(tiffCompression_, 0, 1);
    grid->addWidget(Caption(page, "P&hotometric:", tiffPhotometric_), 1, 0);
    grid->addWidget(tiffPhotometric_, 1, 1);
    grid->addWidget(Caption(page, "C&olors:", tiffColors_), 2, 0);
    grid->addWidget(tiffColors_, 2, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(3, 1);
    return page;
}

QWidget* SaveOptionsDialog::buildGifPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("gifPage"));
    auto* grid = PageGrid(page);
    gifColors_ = List(page, "gifColors", {"B/W", "4", "8", "16", "32", "64", "128", "256"});
    gifTransparent_ = Check(page, "gifTransparent", "&Transparent:");
    gifTransparent_->setLayoutDirection(Qt::RightToLeft); // caption before the box
    gifTransparentColor_ = Panel(page, "gifTransparentColor");
    gifTransparentColorLabel_ = Caption(page, "T&ransparent color:", gifTransparentColor_);
    gifTransparentColorLabel_->setObjectName(QStringLiteral("gifTransparentColorLabel"));
    gifInterlaced_ = Check(page, "gifInterlaced", "I&nterlaced:");
    gifInterlaced_->setLayoutDirection(Qt::RightToLeft);
    gifBackground_ = Panel(page, "gifBackground");
    grid->addWidget(Caption(page, "&Colors:", gifColors_), 0, 0);
    grid->addWidget(gifColors_, 0, 1);
    grid->addWidget(gifTransparent_, 1, 0, Qt::AlignLeft);
    grid->addWidget(gifTransparentColorLabel_, 2, 0);
    grid->addWidget(gifTransparentColor_, 2, 1);
    grid->addWidget(gifInterlaced_, 3, 0, Qt::AlignLeft);
    grid->addWidget(Caption(page, "&Background:", gifBackground_), 4, 0);
    grid->addWidget(gifBackground_, 4, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(5, 1);
    return page;
}

QWidget* SaveOptionsDialog::buildBmpPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("bmpPage"));
    auto* grid = PageGrid(page);
    bmpCompression_ = List(page, "bmpCompression", {"UNCOMPRESSED", "RLE"});
    bmpColors_ = List(page, "bmpColors", {"B/W", "16", "256", "65536", "16M", "16M (32bit)"});
    grid->addWidget(Caption(page, "&Compression:", bmpCompression_), 0, 0);
    grid->addWidget(bmpCompression_, 0, 1);
    grid->addWidget(Caption(page, "C&olors:", bmpColors_), 1, 0);
    grid->addWidget(bmpColors_, 1, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(2, 1);
    return page;
}

QWidget* SaveOptionsDialog::buildPcxPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("pcxPage"));
    auto* grid = PageGrid(page);
    pcxCompression_ = List(page, "pcxCompression", {"UNCOMPRESSED", "RLE"});
    pcxColors_ = List(page, "pcxColors", {"B/W", "16", "256", "16M"});
    grid->addWidget(Caption(page, "&Compression:", pcxCompression_), 0, 0);
    grid->addWidget(pcxCompression_, 0, 1);
    grid->addWidget(Caption(page, "C&olors:", pcxColors_), 1, 0);
    grid->addWidget(pcxColors_, 1, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(2, 1);
    return page;
}

QWidget* SaveOptionsDialog::buildPngPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("pngPage"));
    auto* grid = PageGrid(page);
    pngColors_ = List(page, "pngColors", {"B/W", "256", "16M"});
    pngBackground_ = Panel(page, "pngBackground");
    grid->addWidget(Caption(page, "C&olors:", pngColors_), 0, 0);
    grid->addWidget(pngColors_, 0, 1);
    grid->addWidget(Caption(page, "&Background:", pngBackground_), 1, 0);
    grid->addWidget(pngBackground_, 1, 1);

    auto* advanced = new QGroupBox(QStringLiteral(" Advanced "), page);
    auto* inner = new QGridLayout(advanced);
    inner->setContentsMargins(6, 4, 6, 4);
    pngFilter_ = List(advanced, "pngFilter", {"NONE", "SUB", "PAETH"});
    pngCompression_ = List(advanced, "pngCompression", {"NONE", "1", "2", "3", "4", "5", "6", "7", "8", "MAX"});
    pngInterlaced_ = Check(advanced, "pngInterlaced", "I&nterlaced:");
    pngInterlaced_->setLayoutDirection(Qt::RightToLeft);
    inner->addWidget(Caption(advanced, "&Filter", pngFilter_), 0, 0);
    inner->addWidget(pngFilter_, 0, 1);
    inner->addWidget(Caption(advanced, "Co&mpression", pngCompression_), 1, 0);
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
    tgaColors_ = List(page, "tgaColors", {"B/W", "256", "16M"});
    tgaBackground_ = Panel(page, "tgaBackground");
    tgaCompressed_ = Check(page, "tgaCompressed", "Compression:");
    tgaCompressed_->setLayoutDirection(Qt::RightToLeft);
    tgaName_ = new QLineEdit(page);
    tgaName_->setObjectName(QStringLiteral("tgaName"));
    tgaName_->setFixedWidth(298);
    tgaDescription_ = new QLineEdit(page);
    tgaDescription_->setObjectName(QStringLiteral("tgaDescription"));
    tgaDescription_->setFixedWidth(298);
    grid->addWidget(Caption(page, "C&olors:", tgaColors_), 0, 0);
    grid->addWidget(tgaColors_, 0, 1, Qt::AlignLeft);
    grid->addWidget(Caption(page, "&Background:", tgaBackground_), 1, 0);
    grid->addWidget(tgaBackground_, 1, 1);
    grid->addWidget(tgaCompressed_, 2, 0, Qt::AlignLeft);
    grid->addWidget(Caption(page, "&Name:", tgaName_), 3, 0);
    grid->addWidget(tgaName_, 3, 1);
    grid->addWidget(Caption(page, "&Description:", tgaDescription_), 4, 0);
    grid->addWidget(tgaDescription_, 4, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(5, 1);
    return page;
}

QWidget* SaveOptionsDialog::buildJpeg2000Page() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("jpeg2000Page"));
    auto* grid = PageGrid(page);
    j2kRateValue_ = ValueField(page, "j2kRateValue", "500");
    j2kRate_ = TrackBar(page, "j2kRate", 1000, 20, 500);
    j2kColorSpace_ = List(page, "j2kColorSpace", {"GrayScale", "RGB", "YCbCr"});
    grid->addWidget(Caption(page, "&Rate:", j2kRate_), 0, 0);
    grid->addWidget(j2kRateValue_, 0, 1);
    grid->addWidget(j2kRate_, 0, 2);
    grid->addWidget(Caption(page, "Color space:", j2kColorSpace_), 1, 0);
    grid->addWidget(j2kColorSpace_, 1, 1, 1, 2, Qt::AlignLeft);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(2, 1);
    return page;
}

} // namespace kv
