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

// The width, in pixels, of the track bars' handle, set through their style sheet.
constexpr int kThumbLength = 10;
// The fixed size, in pixels, of every colour panel made by Panel.
constexpr int kPanelWidth = 40;
constexpr int kPanelHeight = 20;

// The registry's option `name` of the format a page is for.
const FormatOption& Option(ExportFormat page, const char* name) { return FormatOf(page).option(name); }

// The tab text; prepare shows a page by comparing tab text with the format's page title.
QString PageTitle(ExportFormat page) { return QString::fromLatin1(FormatOf(page).pageTitle); }

// Sets the object name and hands the control back, so creating, naming and placing fit in one
// expression.
template <class Control>
Control* Named(Control* control, const char* objectName) {
    control->setObjectName(QString::fromLatin1(objectName));
    return control;
}

// The caption's buddy receives focus when the caption's mnemonic is used.
QLabel* Caption(QWidget* parent, const char* text, QWidget* buddy) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setBuddy(buddy);
    return label;
}

// Where a control stands right of its caption: the columns it spans and its alignment.
struct Span {
    // A span of 1 with no alignment fills the single cell next to the caption.
    int columns = 1;
    Qt::Alignment align = {};
};

// A row of a page's grid: the option's caption in column 0 and its control beside it.
template <class Control>
Control* AddRow(QGridLayout* grid, int row, const FormatOption& option, Control* control, Span span = {}) {
    // Column 0 holds the caption; the control starts at column 1 and may span further columns,
    // e.g. Span{2, Qt::AlignLeft} covers columns 1 and 2.
    grid->addWidget(Caption(grid->parentWidget(), option.label, control), row, 0);
    grid->addWidget(control, row, 1, 1, span.columns, span.align);
    return control;
}

// The controls of a page, made in the grid's widget from the registry's option `name` of
// `page` and put in `row`: a list of the option's choices, a colour panel, a check box
// with its caption before the box.
QComboBox* ListRow(QGridLayout* grid, int row, ExportFormat page, const char* objectName, const char* name,
                   Span span = {}) {
    const FormatOption& option = Option(page, name);
    auto* box = Named(new QComboBox(grid->parentWidget()), objectName);
    // Items follow the option's choices in order, so list position i is choice i; the handlers
    // turn positions straight into option values.
    for (const OptionChoice& c : option.choices) box->addItem(QString::fromLatin1(c.label));
    return AddRow(grid, row, option, box, span);
}

ColorPanel* Panel(QWidget* parent, const char* objectName) {
    auto* panel = Named(new ColorPanel(parent), objectName);
    panel->setFixedSize(kPanelWidth, kPanelHeight);
    return panel;
}

ColorPanel* PanelRow(QGridLayout* grid, int row, ExportFormat page, const char* objectName, const char* name) {
    return AddRow(grid, row, Option(page, name), Panel(grid->parentWidget(), objectName));
}

QCheckBox* Check(QWidget* parent, const char* objectName, const FormatOption& option) {
    return Named(new QCheckBox(QString::fromLatin1(option.label), parent), objectName);
}

QCheckBox* CheckRow(QGridLayout* grid, int row, ExportFormat page, const char* objectName, const char* name) {
    QCheckBox* box = Check(grid->parentWidget(), objectName, Option(page, name));
    box->setLayoutDirection(Qt::RightToLeft); // caption before the box
    // The box takes only column 0, left-aligned, because its caption is part of it.
    grid->addWidget(box, row, 0, Qt::AlignLeft);
    return box;
}

// A read-only value field without a border beside a track bar.
QLineEdit* ValueField(QWidget* parent, const char* name, int value) {
    auto* field = Named(new QLineEdit(QString::number(value), parent), name);
    // Read-only, so its text changes only through code.
    field->setReadOnly(true);
    field->setFrame(false);
    field->setFixedWidth(32);
    field->setStyleSheet(QStringLiteral("background: transparent"));
    return field;
}

QSlider* TrackBar(QWidget* parent, const char* name, int maximum, int tickEvery, int position) {
    auto* bar = Named(new QSlider(Qt::Horizontal, parent), name);
    // The range is 0..maximum; a page step of 1 makes Page Up and Page Down move one position, and
    // ticks appear every tickEvery positions.
    bar->setRange(0, maximum);
    bar->setPageStep(1);
    bar->setTickInterval(tickEvery);
    bar->setTickPosition(QSlider::TicksBelow);
    bar->setValue(position);
    // %1 becomes kThumbLength.
    bar->setStyleSheet(QStringLiteral("QSlider::handle:horizontal { width: %1px; }").arg(kThumbLength));
    return bar;
}

// Row 0 of a page: the option's caption, the value field and the track bar.
void AddTrackBarRow(QGridLayout* grid, const FormatOption& option, QLineEdit* value, QSlider* bar) {
    // The caption's buddy is the bar, so its mnemonic focuses the bar rather than the field.
    grid->addWidget(Caption(grid->parentWidget(), option.label, bar), 0, 0);
    grid->addWidget(value, 0, 1);
    grid->addWidget(bar, 0, 2);
}

// The grid of a new format page.
QGridLayout* PageGrid(const char* objectName) {
    // The page widget has no parent yet; addTab takes ownership of it later.
    auto* grid = new QGridLayout(Named(new QWidget, objectName));
    grid->setContentsMargins(8, 6, 8, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    return grid;
}

// The grid of a page's group box titled `title`.
QGridLayout* GroupGrid(QWidget* page, const QString& title) {
    // The group box is parented to the page but not placed; the caller adds it to the page's grid.
    auto* grid = new QGridLayout(new QGroupBox(title, page));
    grid->setContentsMargins(6, 4, 6, 4);
    return grid;
}

// The empty space below a page's rows and beside its controls; returns the page.
QWidget* EndPage(QGridLayout* grid, int column, int row) {
    // Stretching the column after the controls and the row after the last one keeps the rows
    // packed at the top left.
    grid->setColumnStretch(column, 1);
    grid->setRowStretch(row, 1);
    return grid->parentWidget();
}

// A closed padlock: the lock button's face.
QIcon LockIcon() {
    // Drawn at run time on a 16×16 transparent pixmap: the shackle is the upper half of an ellipse
    // (angles are in sixteenths of a degree, so 180 * 16 is half a turn), and two short legs join
    // it to a filled body.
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

// The worker starts its thread before the window is built; buildWindow must run before
// connectHandlers, whose connections need every control to exist.
SaveOptionsDialog::SaveOptionsDialog(UserPrompts& prompts, QWidget* parent)
    : QDialog(parent), prompts_(prompts), worker_(std::make_unique<PreviewWorker>()) {
    setObjectName(QStringLiteral("saveOptionsDialog"));
    buildWindow();
    connectHandlers();
}

void SaveOptionsDialog::buildWindow() {
    setWindowTitle(tr("Parameters preview"));
    // The size is fixed, and the window offers only its title and close button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont f = font();
    f.setPointSize(8);
    setFont(f);
    setFixedSize(kClientWidth, kClientHeight);

    auto* previewArea = new QFrame(this);
    previewArea->setObjectName(QStringLiteral("previewArea"));
    // Positions in the preview area are fixed pixel coordinates relative to the frame.
    previewArea->setGeometry(4, 8, 512, 201);
    new QLabel(tr("Source:"), previewArea);
    // At this point the caption is the frame's only label, so the last label found is it.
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
    // The bar runs from 0 to 100 and rests at 0 between previews.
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
    // Tabs run along the bottom; prepare leaves only one of them visible in each showing.
    pages_->setTabPosition(QTabWidget::South);
    pages_->addTab(buildJpegPage(), PageTitle(ExportFormat::Jpeg));
    // Each ListControl names the member to fill, its object name and its registry option, one row
    // each in this order.
    pages_->addTab(buildListPage(ExportFormat::Tiff, "tiffPage",
                                 {{&tiffCompression_, "tiffCompression", "compression"},
                                  {&tiffPhotometric_, "tiffPhotometric", "photometric"},
                                  {&tiffColors_, "tiffColors", "colors"}}),
                   PageTitle(ExportFormat::Tiff));
    pages_->addTab(buildGifPage(), PageTitle(ExportFormat::Gif));
    pages_->addTab(buildListPage(ExportFormat::Bmp, "bmpPage",
                                 {{&bmpCompression_, "bmpCompression", "compression"},
                                  {&bmpColors_, "bmpColors", "colors"}}),
                   PageTitle(ExportFormat::Bmp));
    pages_->addTab(buildListPage(ExportFormat::Pcx, "pcxPage",
                                 {{&pcxCompression_, "pcxCompression", "compression"},
                                  {&pcxColors_, "pcxColors", "colors"}}),
                   PageTitle(ExportFormat::Pcx));
    pages_->addTab(buildPngPage(), PageTitle(ExportFormat::Png));
    pages_->addTab(buildTgaPage(), PageTitle(ExportFormat::Tga));
    pages_->addTab(buildJpeg2000Page(), PageTitle(ExportFormat::Jpeg2000));

    ok_ = new QPushButton(tr("OK"), this);
    ok_->setObjectName(QStringLiteral("okButton"));
    ok_->setGeometry(432, 220, 85, 23);
    // The default button, so Enter in the dialog accepts.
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
    // Checked here only until startShowing sets it from the stored lock setting.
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

    // Centres the window on the available area of its screen; with no screen it stays where it is.
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

QWidget* SaveOptionsDialog::buildJpegPage() {
    QGridLayout* grid = PageGrid("jpegPage");
    QWidget* page = grid->parentWidget();
    const FormatOption& quality = Option(ExportFormat::Jpeg, "quality");
    const FormatOption& smoothing = Option(ExportFormat::Jpeg, "smoothing");
    const JpegOptions defaults;
    jpegQualityValue_ = ValueField(page, "jpegQualityValue", defaults.quality);
    // The bar's maximum is the registry's quality maximum, with a tick every 5; field and bar
    // start at JpegOptions' default quality.
    jpegQuality_ = TrackBar(page, "jpegQuality", int(quality.max), 5, defaults.quality);
    AddTrackBarRow(grid, quality, jpegQualityValue_, jpegQuality_);

    QGridLayout* inner = GroupGrid(page, tr(" Advanced "));
    inner->setVerticalSpacing(3);
    QWidget* advanced = inner->parentWidget();
    jpegDctMethod_ = ListRow(inner, 0, ExportFormat::Jpeg, "jpegDctMethod", "dct");
    // AddRow is templated on the control type, so it places the spin box too; the range then comes
    // from the registry.
    jpegSmoothing_ = AddRow(inner, 1, smoothing, Named(new QSpinBox(advanced), "jpegSmoothing"));
    jpegSmoothing_->setRange(int(smoothing.min), int(smoothing.max));
    jpegSmoothing_->setValue(defaults.smoothing);
    jpegColorSpace_ = ListRow(inner, 2, ExportFormat::Jpeg, "jpegColorSpace", "color-space");
    jpegOptimalHuffman_ = Check(advanced, "jpegOptimalHuffman", Option(ExportFormat::Jpeg, "optimal-huffman"));
    jpegProgressive_ = Check(advanced, "jpegProgressive", Option(ExportFormat::Jpeg, "progressive"));
    // The check boxes take column 2 of the group's first two rows, beside the DCT list and the
    // smoothing box.
    inner->addWidget(jpegOptimalHuffman_, 0, 2);
    inner->addWidget(jpegProgressive_, 1, 2);
    // The group spans all three columns of row 1, and column 2, the track bar's, takes the spare
    // width.
    grid->addWidget(advanced, 1, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    return page;
}

QWidget* SaveOptionsDialog::buildGifPage() {
    QGridLayout* grid = PageGrid("gifPage");
    gifColors_ = ListRow(grid, 0, ExportFormat::Gif, "gifColors", "colors");
    gifTransparent_ = CheckRow(grid, 1, ExportFormat::Gif, "gifTransparent", "transparent");
    // The transparent-colour panel is placed by hand with its own caption, kept in a member so the
    // GIF handlers can enable both together.
    gifTransparentColor_ = Panel(grid->parentWidget(), "gifTransparentColor");
    gifTransparentColorLabel_ = Named(Caption(grid->parentWidget(), "T&ransparent color:", gifTransparentColor_),
                                      "gifTransparentColorLabel");
    grid->addWidget(gifTransparentColorLabel_, 2, 0);
    grid->addWidget(gifTransparentColor_, 2, 1);
    gifInterlaced_ = CheckRow(grid, 3, ExportFormat::Gif, "gifInterlaced", "interlaced");
    gifBackground_ = PanelRow(grid, 4, ExportFormat::Gif, "gifBackground", "background");
    // Column 2 and row 5 take the spare space.
    return EndPage(grid, 2, 5);
}

QWidget* SaveOptionsDialog::buildListPage(ExportFormat format, const char* objectName,
                                          std::initializer_list<ListControl> lists) {
    QGridLayout* grid = PageGrid(objectName);
    int row = 0;
    // Rows follow the list's order, and each control is written through its ListControl pointer
    // into its member.
    for (const ListControl& list : lists) *list.control = ListRow(grid, row++, format, list.objectName, list.option);
    return EndPage(grid, 2, row);
}

QWidget* SaveOptionsDialog::buildPngPage() {
    QGridLayout* grid = PageGrid("pngPage");
    pngColors_ = ListRow(grid, 0, ExportFormat::Png, "pngColors", "colors");
    pngBackground_ = PanelRow(grid, 1, ExportFormat::Png, "pngBackground", "background");

    QGridLayout* inner = GroupGrid(grid->parentWidget(), tr(" Advanced "));
    pngFilter_ = ListRow(inner, 0, ExportFormat::Png, "pngFilter", "png-filter");
    pngCompression_ = ListRow(inner, 1, ExportFormat::Png, "pngCompression", "png-compression");
    pngInterlaced_ = CheckRow(inner, 2, ExportFormat::Png, "pngInterlaced", "interlaced");
    // The Advanced group sits in column 2 across rows 0 to 2, to the right of the colour list and
    // panel.
    grid->addWidget(inner->parentWidget(), 0, 2, 3, 1);
    // Column 3 and row 2 take the spare space.
    return EndPage(grid, 3, 2);
}

QWidget* SaveOptionsDialog::buildTgaPage() {
    QGridLayout* grid = PageGrid("tgaPage");
    // Span{1, Qt::AlignLeft} keeps the list at its own width instead of filling the cell.
    tgaColors_ = ListRow(grid, 0, ExportFormat::Tga, "tgaColors", "colors", {1, Qt::AlignLeft});
    tgaBackground_ = PanelRow(grid, 1, ExportFormat::Tga, "tgaBackground", "background");
    // The TGA "compression" option is shown as a check box rather than a list.
    tgaCompressed_ = CheckRow(grid, 2, ExportFormat::Tga, "tgaCompressed", "compression");
    tgaName_ = AddRow(grid, 3, Option(ExportFormat::Tga, "name"), Named(new QLineEdit, "tgaName"));
    tgaDescription_ = AddRow(grid, 4, Option(ExportFormat::Tga, "description"), Named(new QLineEdit, "tgaDescription"));
    // Both edits get a fixed width of 298 pixels.
    for (QLineEdit* field : {tgaName_, tgaDescription_}) field->setFixedWidth(298);
    return EndPage(grid, 2, 5);
}

QWidget* SaveOptionsDialog::buildJpeg2000Page() {
    QGridLayout* grid = PageGrid("jpeg2000Page");
    QWidget* page = grid->parentWidget();
    // The track bar shows the rate in thousandths.
    const FormatOption& rate = Option(ExportFormat::Jpeg2000, "rate");
    // Field and bar start at J2kOptions' default rate in thousandths, truncated to an int.
    const int shown = int(J2kOptions{}.rate * 1000);
    j2kRateValue_ = ValueField(page, "j2kRateValue", shown);
    // The bar runs to the registry's maximum rate × 1000, with a tick every 20 positions.
    j2kRate_ = TrackBar(page, "j2kRate", int(rate.max * 1000), 20, shown);
    AddTrackBarRow(grid, rate, j2kRateValue_, j2kRate_);
    // The list stands across the value field and the track bar.
    j2kColorSpace_ = ListRow(grid, 1, ExportFormat::Jpeg2000, "j2kColorSpace", "color-space", {2, Qt::AlignLeft});
    return EndPage(grid, 2, 2);
}

} // namespace kv
