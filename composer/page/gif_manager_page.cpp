// The "GIF manager" page: its controls, the enabling rules and the list commands; the
// work itself (composition, GIF save and import, picture files) lives in the core files.
#include "composer/page/gif_manager_page.h"

#include "composer/page/add_sequence_dialog.h"
#include "composer/page/avi_export_command.h"
#include "composer/gif_import.h"
#include "composer/gif_save.h"
#include "composer/picture_frames.h"
#include "composer/page/pipette_cursor.h"

#include "shell/captured_strip.h"
#include "shell/command_guard.h"
#include "shell/session_state.h"
#include "shell/user_prompts.h"
#include "core/errors.h"
#include "core/file_ops.h"
#include "core/stream.h"
#include "core/workspace.h"
#include "formats/picture_loader.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QUrl>
#include <QDropEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv {

namespace {

constexpr int kMaxGlobalSize = 10000;
constexpr int kMaxOffset = 999;
constexpr int kWindowExtraWidth = 250;  // the window is this much wider than the canvas it shows
constexpr int kWindowExtraHeight = 240;

const char* const kPictureFilter =
    "All graphics|*.jpg;*.jpeg;*.gif;*.tif;*.tiff;*.pcx;*.png;*.bmp;*.wmf;*.emf;*.ico;*.cur|"
    "JPEG files (*.jpg;*.jpeg)|*.jpg;*.jpeg|GIF files (*.gif)|*.gif|TIFF files (*.tif;*.tiff)|*.tif;*.tiff|"
    "PCX files (*.pcx)|*.pcx|PNG files (*.png)|*.png|BMP files (*.bmp)|*.bmp|WMF files (*.wmf)|*.wmf|"
    "EMF files (*.emf)|*.emf|ICO files (*.ico)|*.ico|CUR files (*.cur)|*.cur|All files|*";
const char* const kImportFilter = "GIF files (*.gif)|*.gif";
const char* const kSaveGifFilter = "GIF Image (*.gif)|*.gif";

// Sets a cursor for the life of the object (for commands whose cursor starts late).
struct OverrideCursor {
    explicit OverrideCursor(Qt::CursorShape shape) { QApplication::setOverrideCursor(shape); }
    ~OverrideCursor() { QApplication::restoreOverrideCursor(); }
    OverrideCursor(const OverrideCursor&) = delete;
    OverrideCursor& operator=(const OverrideCursor&) = delete;
};

Raster FromQImage(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    Raster b(rgb.width(), rgb.height(), PixelFormat::Bgr24);
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* src = rgb.constScanLine(y);
        std::uint8_t* dst = b.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x) {
            dst[3 * x] = src[3 * x + 2];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x];
        }
    }
    return b;
}

// "Name|*.a;*.b|..." as Qt's "Name (*.a *.b);;..." filter form.
QString QtFilter(const QString& pipeFilter) {
    const QStringList parts = pipeFilter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i];
        const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        const int open = name.lastIndexOf(QLatin1Char('('));
        if (name.endsWith(QLatin1Char(')')) && open >= 0) name = name.left(open).trimmed();
        out << name + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

} // namespace

// ---- GifPreview ----

GifPreview::GifPreview(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("preview"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    setPalette(pal);
    setAutoFillBackground(true);
    setVisible(false); // until the first render
}

void GifPreview::pictureChanged() {
    setFixedSize(picture_.width(), picture_.height());
    update();
}

void GifPreview::paintEvent(QPaintEvent*) {
    if (picture_.empty() || picture_.pixelFormat() != PixelFormat::Bgr24) return;
    const QImage image(picture_.bits(), picture_.width(), picture_.height(), qsizetype(picture_.rowStride()),
                       QImage::Format_BGR888);
    QPainter(this).drawImage(0, 0, image);
}

void GifPreview::mousePressEvent(QMouseEvent* e) {
    emit pressed(int(e->position().x()), int(e->position().y()));
    QWidget::mousePressEvent(e);
}

// ---- ColorSwatch ----

ColorSwatch::ColorSwatch(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("backgroundSwatch"));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setAutoFillBackground(true);
    setToolTip(QStringLiteral("Background color - Double Click to Edit"));
    setFixedSize(40, 21);
    setColor(kWhite);
}

void ColorSwatch::setColor(Rgb c) {
    color_ = c & 0x00FFFFFF;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(RedOf(color_), GreenOf(color_), BlueOf(color_)));
    setPalette(pal);
    update();
}

void ColorSwatch::mouseDoubleClickEvent(QMouseEvent* e) {
    emit doubleClicked();
    QFrame::mouseDoubleClickEvent(e);
}

// ---- GifManagerPage ----

GifManagerPage::GifManagerPage(AppContext& context, QWidget* parent) : Page(parent), ctx_(context) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(2);
    auto* buttonRow = new QWidget(this);
    buildButtons(buttonRow);
    v->addWidget(buttonRow);

    auto* body = new QHBoxLayout;
    v->addLayout(body, 1);

    frameList_ = new QListWidget(this);
    frameList_->setObjectName(QStringLiteral("frameList"));
    frameList_->setSelectionMode(QAbstractItemView::SingleSelection);
    frameList_->setFixedWidth(100);
    body->addWidget(frameList_);
    // Pictures and GIF files dropped on the list are added to it.
    frameList_->setAcceptDrops(true);
    frameList_->viewport()->setAcceptDrops(true);
    frameList_->viewport()->installEventFilter(this);
    // Delete removes the selected entry (with the usual question) while the list has focus.
    frameList_->installEventFilter(this);
    // After the selection has moved (currentRowChanged comes before it).
    connect(frameList_, &QListWidget::itemSelectionChanged, this, [this] {
        if (!selecting_) onFrameSelected();
    });

    auto* right = new QVBoxLayout;
    body->addLayout(right, 1);
    auto* groups = new QHBoxLayout;
    right->addLayout(groups);

    // " Global parameters "
    auto* global = new QGroupBox(QStringLiteral(" Global parameters "), this);
    auto* gg = new QGridLayout(global);
    gg->setContentsMargins(4, 2, 4, 2);
    canvasWidth_ = new QSpinBox(global);
    canvasWidth_->setObjectName(QStringLiteral("canvasWidth"));
    canvasWidth_->setToolTip(QStringLiteral("Global width"));
    canvasHeight_ = new QSpinBox(global);
    canvasHeight_->setObjectName(QStringLiteral("canvasHeight"));
    canvasHeight_->setToolTip(QStringLiteral("Global height"));
    for (QSpinBox* s : {canvasWidth_, canvasHeight_}) {
        s->setRange(0, kMaxGlobalSize);
        s->setValue(0);
        connect(s, &QSpinBox::valueChanged, this, [this](int) { renderSelected(); });
    }
    gg->addWidget(new QLabel(QStringLiteral("Width"), global), 0, 0);
    gg->addWidget(canvasWidth_, 0, 1);
    gg->addWidget(new QLabel(QStringLiteral("Height"), global), 1, 0);
    gg->addWidget(canvasHeight_, 1, 1);
    backgroundSwatch_ = new ColorSwatch(global);
    connect(backgroundSwatch_, &ColorSwatch::doubleClicked, this, &GifManagerPage::editBackground);
    pipette_ = new QToolButton(global);
    pipette_->setObjectName(QStringLiteral("pipetteButton"));
    pipette_->setCheckable(true);
    pipette_->setIcon(QIcon(PipetteCursor().pixmap()));
    pipette_->setToolTip(QStringLiteral("Pick the background colour from the preview"));
    connect(pipette_, &QToolButton::toggled, this, [this](bool down) {
        if (down)
            preview_->setCursor(PipetteCursor());
        else
            preview_->unsetCursor();
    });
    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(backgroundSwatch_);
    colourRow->addWidget(pipette_);
    gg->addLayout(colourRow, 2, 0, 1, 2);
    delayField_ = new QLineEdit(QStringLiteral("500"), global);
    delayField_->setObjectName(QStringLiteral("delayField"));
    delayField_->setToolTip(QStringLiteral("frame delay:\r\nfor GIF - 40...5000ms,\r\nfor AVI - 40...1000ms"));
    delayField_->setFixedWidth(50);
    connect(delayField_, &QLineEdit::textChanged, this,
            [this](const QString& t) { ctx_.state.AnimationDelay = ParseDelayText(t); });
    auto* delayRow = new QHBoxLayout;
    delayRow->addWidget(delayField_);
    delayRow->addWidget(new QLabel(QStringLiteral("ms"), global));
    gg->addLayout(delayRow, 3, 0, 1, 2);
    stretchCheck_ = new QCheckBox(QStringLiteral("Stretch"), global);
    stretchCheck_->setObjectName(QStringLiteral("stretchCheck"));
    stretchCheck_->setToolTip(
        QStringLiteral("Indicates whether the each image should be changed so that it exactly fits the global size"));
    connect(stretchCheck_, &QCheckBox::toggled, this, [this](bool) { renderSelected(); });
    gg->addWidget(stretchCheck_, 4, 0, 1, 2);
    groups->addWidget(global);

    // " Current frame "
    auto* current = new QGroupBox(QStringLiteral(" Current frame "), this);
    auto* cg = new QGridLayout(current);
    cg->setContentsMargins(4, 2, 4, 2);
    frameWidth_ = new QLabel(QStringLiteral("."), current);
    frameWidth_->setToolTip(QStringLiteral("Width"));
    frameHeight_ = new QLabel(QStringLiteral("."), current);
    frameHeight_->setToolTip(QStringLiteral("Height"));
    cg->addWidget(frameWidth_, 0, 0);
    cg->addWidget(new QLabel(QStringLiteral("x"), current), 0, 1);
    cg->addWidget(frameHeight_, 0, 2);
    offsetX_ = new QSpinBox(current);
    offsetX_->setObjectName(QStringLiteral("offsetX"));
    offsetX_->setToolTip(QStringLiteral("Offset X"));
    offsetY_ = new QSpinBox(current);
    offsetY_->setObjectName(QStringLiteral("offsetY"));
    offsetY_->setToolTip(QStringLiteral("Offset Y"));
    for (QSpinBox* s : {offsetX_, offsetY_}) {
        s->setRange(-kMaxOffset, kMaxOffset);
        s->setValue(0);
    }
    connect(offsetX_, &QSpinBox::valueChanged, this, [this](int) { offsetChanged(true); });
    connect(offsetY_, &QSpinBox::valueChanged, this, [this](int) { offsetChanged(false); });
    cg->addWidget(offsetX_, 1, 0, 1, 3);
    cg->addWidget(offsetY_, 2, 0, 1, 3);
    groups->addWidget(current);

    // The separate-image save with its format list, the transition group, the sequence.
    auto* side = new QVBoxLayout;
    saveFormat_ = new QComboBox(this);
    for (const char* f : {"BMP", "JPG", "GIF", "TIF", "PCX", "PNG", "TGA", "JPEG2000"}) saveFormat_->addItem(f);
    auto* saveRow = new QHBoxLayout;
    saveRow->addWidget(buttons_[SaveImagesButton]);
    saveRow->addWidget(saveFormat_);
    side->addLayout(saveRow);
    auto* sequence = new QGroupBox(QStringLiteral(" Sequence "), this);
    auto* sq = new QVBoxLayout(sequence);
    sq->setContentsMargins(4, 2, 4, 2);
    forward_ = new QRadioButton(QStringLiteral("forward"), sequence);
    backward_ = new QRadioButton(QStringLiteral("backward"), sequence);
    forward_->setChecked(true);
    sq->addWidget(forward_);
    sq->addWidget(backward_);
    side->addWidget(sequence);
    groups->addLayout(side);
    transitionGroup_ = new QGroupBox(QStringLiteral(" Transition effect "), this);
    transitionGroup_->setObjectName(QStringLiteral("transitionGroup"));
    groups->addWidget(transitionGroup_, 1);

    // The preview, at the canvas's own size; a canvas larger than the window can grow to
    // (the screen's limit) scrolls rather than being cut off.
    auto* previewArea = new QScrollArea(this);
    previewArea->setObjectName(QStringLiteral("PreviewScroll"));
    previewArea->setFrameShape(QFrame::NoFrame);
    previewArea->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    previewArea->setWidgetResizable(false);
    preview_ = new GifPreview;
    previewArea->setWidget(preview_);
    preview_->setVisible(false); // setWidget shows it; it stays hidden until the first render
    right->addWidget(previewArea, 1);
    connect(preview_, &GifPreview::pressed, this, &GifManagerPage::pipettePressed);

    sequenceDialog_ = new AddSequenceDialog(ctx_, this);
}

GifManagerPage::~GifManagerPage() = default;

void GifManagerPage::buildButtons(QWidget* row) {
    struct ButtonDef {
        Button id;
        const char* name;
        const char* hint;
        QStyle::StandardPixmap icon;
    };
    const ButtonDef defs[] = {
        {LoadCapturedButton, "LoadCapturedButton", "load from the captured frames", QStyle::SP_ArrowDown},
        {ImportGifButton, "ImportGifButton", "Import GIF", QStyle::SP_DialogOpenButton},
        {SaveGifButton, "SaveGifButton", "Save GIF", QStyle::SP_DialogSaveButton},
        {DuplicateButton, "DuplicateButton", "Duplicate image", QStyle::SP_FileDialogNewFolder},
        {PasteButton, "PasteButton", "Paste from Clipboard", QStyle::SP_FileDialogContentsView},
        {MoveUpButton, "MoveUpButton", "Move image up", QStyle::SP_ArrowUp},
        {MoveDownButton, "MoveDownButton", "Move image down", QStyle::SP_ArrowDown},
        {AddImageButton, "AddImageButton", "Add image", QStyle::SP_FileIcon},
        {AddSequenceButton, "AddSequenceButton", "Add a images sequence", QStyle::SP_FileDialogListView},
        {AddEmptyButton, "AddEmptyButton", "Add empty image", QStyle::SP_FileDialogStart},
        {RemoveCurrentButton, "RemoveCurrentButton", "Remove current image", QStyle::SP_DialogDiscardButton},
        {RemoveAllButton, "RemoveAllButton", "Remove all images", QStyle::SP_TrashIcon},
        {AviExportButton, "AviExportButton", "AVI export", QStyle::SP_MediaPlay},
        {SaveImagesButton, "SaveImagesButton", "Saves an separate images to disk", QStyle::SP_DriveHDIcon},
    };
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(1);
    for (const ButtonDef& s : defs) {
        auto* b = new QToolButton(row);
        b->setObjectName(QString::fromLatin1(s.name));
        b->setToolTip(QString::fromLatin1(s.hint));
        b->setIcon(style()->standardIcon(s.icon));
        b->setAutoRaise(true);
        buttons_[s.id] = b;
        if (s.id != SaveImagesButton) h->addWidget(b);
    }
    h->addStretch(1);
    connect(buttons_[LoadCapturedButton], &QToolButton::clicked, this, &GifManagerPage::loadCaptured);
    connect(buttons_[ImportGifButton], &QToolButton::clicked, this, &GifManagerPage::importGif);
    connect(buttons_[SaveGifButton], &QToolButton::clicked, this, &GifManagerPage::saveGif);
    connect(buttons_[DuplicateButton], &QToolButton::clicked, this, &GifManagerPage::duplicate);
    connect(buttons_[PasteButton], &QToolButton::clicked, this, &GifManagerPage::paste);
    connect(buttons_[MoveUpButton], &QToolButton::clicked, this, &GifManagerPage::moveUp);
    connect(buttons_[MoveDownButton], &QToolButton::clicked, this, &GifManagerPage::moveDown);
    connect(buttons_[AddImageButton], &QToolButton::clicked, this, &GifManagerPage::addImage);
    connect(buttons_[AddSequenceButton], &QToolButton::clicked, this, &GifManagerPage::addSequence);
    connect(buttons_[AddEmptyButton], &QToolButton::clicked, this, &GifManagerPage::addEmpty);
    connect(buttons_[RemoveCurrentButton], &QToolButton::clicked, this, &GifManagerPage::removeCurrent);
    connect(buttons_[RemoveAllButton], &QToolButton::clicked, this, &GifManagerPage::removeAll);
    connect(buttons_[AviExportButton], &QToolButton::clicked, this, [this] { ExportAnimationAsAvi(*this, ctx_); });
}

void GifManagerPage::enablingTick() {
    const int count = list_.count();
    const int sel = selectedIndex();
    const bool selected = count > 0 && sel >= 0;
    buttons_[LoadCapturedButton]->setEnabled(ctx_.strip.count() > 0);
    for (Button b : {SaveGifButton, SaveImagesButton, RemoveAllButton}) buttons_[b]->setEnabled(count > 0);
    for (Button b : {DuplicateButton, PasteButton, RemoveCurrentButton}) buttons_[b]->setEnabled(selected);
    buttons_[MoveUpButton]->setEnabled(selected && sel > 0);
    buttons_[MoveDownButton]->setEnabled(selected && sel < count - 1);
    buttons_[AviExportButton]->setEnabled(count >= 2);
    for (Button b : {ImportGifButton, AddImageButton, AddSequenceButton, AddEmptyButton}) buttons_[b]->setEnabled(true);
}

int GifManagerPage::selectedIndex() const {
    const int row = frameList_->currentRow();
    if (row < 0 || !frameList_->item(row) || !frameList_->item(row)->isSelected()) return -1;
    return row;
}

void GifManagerPage::selectRow(int p) {
    selecting_ = true;
    frameList_->setCurrentRow(p);
    selecting_ = false;
}

void GifManagerPage::syncLabels() {
    selecting_ = true;
    const int want = int(list_.labels.size());
    while (frameList_->count() > want) delete frameList_->takeItem(frameList_->count() - 1);
    for (int i = 0; i < want; ++i) {
        if (i < frameList_->count()) {
            if (frameList_->item(i)->text() != list_.labels[i]) frameList_->item(i)->setText(list_.labels[i]);
        } else {
            frameList_->addItem(list_.labels[i]);
        }
    }
    selecting_ = false;
}

void GifManagerPage::insertEntry(int position, int number) {
    list_.insert(position, number);
    syncLabels();
}

CanvasParams GifManagerPage::canvasParams() const {
    return {canvasWidth_->value(), canvasHeight_->value(), backgroundSwatch_->color(), stretchCheck_->isChecked()};
}

void GifManagerPage::setGlobalSize(int width, int height) {
    const QSignalBlocker bw(canvasWidth_), bh(canvasHeight_);
    canvasWidth_->setValue(width);
    canvasHeight_->setValue(height);
}

bool GifManagerPage::composeEntryOnCanvas(int i, Raster& canvas, bool stretch) const {
    CanvasParams p = canvasParams();
    p.stretch = stretch;
    return ComposeEntry(ctx_.workspace, list_.entry(i), p, canvas);
}

void GifManagerPage::onFrameSelected() { renderSelected(); }

void GifManagerPage::renderSelected() {
    const int p = selectedIndex();
    if (list_.empty() || p < 0 || p >= list_.count()) return;
    const FrameEntry e = list_.entry(p);
    const std::optional<Raster> picture = ReadAnimationFrame(ctx_.workspace, e.number);
    if (!picture) return;
    frameWidth_->setText(QString::number(picture->width()));
    frameHeight_->setText(QString::number(picture->height()));
    {
        // The fields clamp; a value they change is stored back into the entry.
        const QSignalBlocker bx(offsetX_), by(offsetY_);
        offsetX_->setValue(e.offX);
        offsetY_->setValue(e.offY);
        if (offsetX_->value() != e.offX) list_.setOffX(p, offsetX_->value());
        if (offsetY_->value() != e.offY) list_.setOffY(p, offsetY_->value());
    }
    const CanvasParams params = canvasParams();
    preview_->setVisible(true);
    ComposePicture(*picture, offsetX_->value(), offsetY_->value(), params, preview_->picture());
    preview_->pictureChanged();
    ctx_.window.growWindow(params.width + kWindowExtraWidth, params.height + kWindowExtraHeight);
}

void GifManagerPage::offsetChanged(bool x) {
    const int p = selectedIndex();
    if (p < 0 || p >= list_.count()) return;
    if (x)
        list_.setOffX(p, offsetX_->value());
    else
        list_.setOffY(p, offsetY_->value());
    renderSelected();
}

void GifManagerPage::editBackground() {
    if (const std::optional<Rgb> c = ctx_.prompts.chooseColor(backgroundSwatch_->color())) backgroundSwatch_->setColor(*c);
}

void GifManagerPage::pipettePressed(int x, int y) {
    if (!pipette_->isChecked()) return;
    const Raster& pic = preview_->picture();
    if (x >= 0 && y >= 0 && x < pic.width() && y < pic.height()) backgroundSwatch_->setColor(pic.pixelColor(x, y));
    pipette_->setChecked(false); // restores the default cursor
}

void GifManagerPage::showEmptyPreview() {
    preview_->picture().setSize(0, 0);
    preview_->pictureChanged();
}

// ---- commands ----

void GifManagerPage::loadCaptured() {
    ctx_.commands.run(BusyCursor::Hourglass, [&](CommandScope& s) {
        CapturedStrip& strip = ctx_.strip;
        const Workspace& ws = ctx_.workspace;
        s.showGauge(strip.count());
        int w = canvasWidth_->value(), h = canvasHeight_->value();
        for (int i = 0; i < strip.count(); ++i) {
            s.setProgress(i + 1);
            const int m = strip.frameNumber(i);
            if (!ws.exists(FrameKind::Captured, m)) continue;
            const int n = ctx_.state.NextAnimationNumber;
            CopyNoReplace(ws.storedName(FrameKind::Captured, m), ws.storedName(FrameKind::Animation, n));
            if (const std::optional<Raster> picture = ws.readFrame(FrameKind::Captured, m)) {
                w = std::max(w, std::min(picture->width(), kMaxGlobalSize));
                h = std::max(h, std::min(picture->height(), kMaxGlobalSize));
                setGlobalSize(w, h);
            }
            list_.append(n, 0, 0);
            syncLabels();
            ++ctx_.state.NextAnimationNumber;
        }
    });
}

void GifManagerPage::importGif() { ImportGif(QString()); }

void GifManagerPage::ImportGif(const QString& chosen) {
    ctx_.commands.run(BusyCursor::AppStarting, [&](CommandScope& s) {
        const QString path = !chosen.isEmpty() ? chosen
                                               : ctx_.prompts.openFile(QStringLiteral("Import GIF"), QString(),
                                                                       QtFilter(QString::fromLatin1(kImportFilter)));
        if (!path.isEmpty()) {
            lastImportName_ = path;
            CanvasParams params = canvasParams();
            struct Sync { // entries appended before an error stay, and are shown
                GifManagerPage* page;
                CanvasParams& params;
                ~Sync() {
                    page->setGlobalSize(std::min(params.width, kMaxGlobalSize), std::min(params.height, kMaxGlobalSize));
                    page->syncLabels();
                }
            } sync{this, params};
            ImportGifFile(ctx_.workspace, path.toStdString(), list_, params, ctx_.state.NextAnimationNumber,
                          [&] { s.pumpMessages(); });
        }
        if (list_.count() > 0) selectRow(0);
        renderSelected();
    });
}

void GifManagerPage::saveGif() {
    ctx_.commands.run(BusyCursor::None, [&](CommandScope& s) {
        const int delay = ctx_.state.AnimationDelay;
        if (!GifDelayValid(delay)) {
            ctx_.prompts.warn(QStringLiteral("The frame delay should be 40...5000 millisecond.\r\nPut the correct value."));
            return;
        }
        OverrideCursor cursor(Qt::WaitCursor);
        s.showGauge(list_.count() - 1);
        {
            const QSignalBlocker b(delayField_);
            delayField_->setText(QString::number(delay));
        }
        std::vector<FrameEntry> entries;
        for (int i = 0; i < list_.count(); ++i) entries.push_back(list_.entry(i));
        GifSaveOptions options;
        options.delayHundredths = DelayHundredths(delay);
        options.backward = backward_->isChecked();
        options.threads = saveThreads_;
        GifSaveHooks hooks;
        hooks.beforeEntry = [&] { s.pumpMessages(); };
        hooks.progress = [&](int i) { s.setProgress(i); };
        hooks.whileWaiting = [&] { s.pumpMessages(); };
        const std::vector<std::uint8_t> bytes = BuildAnimatedGif(ctx_.workspace, entries, canvasParams(), options, hooks);

        // Without an imported GIF to name it after: "animation.gif" in the folder last saved
        // to (a bare ".gif" would be a hidden file).
        const QString folder = lastGifFolder_.isEmpty() ? ctx_.state.LastSaveFolder : lastGifFolder_;
        const QString proposed = lastImportName_.isEmpty()
                                     ? QDir(folder).filePath(QStringLiteral("animation.gif"))
                                     : QFileInfo(lastImportName_).path() + QLatin1Char('/') +
                                           QFileInfo(lastImportName_).completeBaseName() + QStringLiteral(".gif");
        QString target =
            ctx_.prompts.saveFile(QStringLiteral("Save GIF"), proposed, QtFilter(QString::fromLatin1(kSaveGifFilter)));
        if (target.isEmpty()) return;
        if (QFileInfo(target).suffix().isEmpty()) target += QStringLiteral(".gif");
        SaveFileAtomically(target.toStdString(), [&](const std::filesystem::path& temp) {
            FileStream out(temp, FileStream::Mode::Create);
            out.write(bytes.data(), bytes.size());
            out.flush();
        });
        lastGifFolder_ = QFileInfo(target).absolutePath();
    });
}

void GifManagerPage::duplicate() {
    ctx_.commands.run(BusyCursor::AppStarting, [&](CommandScope&) {
        if (list_.empty()) return; // pressed before the enabling tick caught up
        int p = selectedIndex();
        if (p < 0) p = 0;
        const int n = ctx_.state.NextAnimationNumber;
        ctx_.workspace.copyFrame(FrameKind::Animation, list_.frameNumber(p), n);
        list_.duplicate(p, n);
        ++ctx_.state.NextAnimationNumber;
        syncLabels();
        selectRow(p + 1);
    });
}

void GifManagerPage::paste() {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime || !mime->hasImage()) {
        ctx_.prompts.warn(QStringLiteral("Clipboard does not contain graphic objects"));
        return;
    }
    ctx_.commands.run(BusyCursor::AppStarting, [&](CommandScope&) {
        if (list_.empty()) return;
        int p = selectedIndex();
        if (p < 0) p = 0;
        const QImage image = qvariant_cast<QImage>(mime->imageData());
        if (image.isNull()) throw LoadError("Clipboard does not contain graphic objects");
        const Raster picture = FromQImage(image);
        const int n = list_.frameNumber(p);
        if (ctx_.workspace.exists(FrameKind::Animation, n)) {
            ctx_.workspace.deleteFrame(FrameKind::Animation, n);
            ctx_.workspace.writeFrame(FrameKind::Animation, n, [&](const std::filesystem::path& path) {
                ctx_.workImage.saveToBmpFile(path, picture);
            });
            list_.setOffX(p, 0);
            list_.setOffY(p, 0);
        }
        renderSelected();
    });
}

void GifManagerPage::moveUp() {
    ctx_.commands.run(BusyCursor::AppStarting, [&](CommandScope&) {
        int p = selectedIndex();
        if (p < 0) p = 0;
        if (p > 0 && p < list_.count()) {
            list_.swap(p, p - 1);
            selectRow(p - 1);
            renderSelected();
        }
    });
}

void GifManagerPage::moveDown() {
    ctx_.commands.run(BusyCursor::AppStarting, [&](CommandScope&) {
        int p = selectedIndex();
        if (p < 0) p = 0;
        if (p < list_.count() - 1) {
            list_.swap(p, p + 1);
            selectRow(p + 1);
            renderSelected();
        }
    });
}

void GifManagerPage::addImage() { AddImage(QString()); }

void GifManagerPage::AddDroppedFiles(const QStringList& paths) {
    for (const QString& path : paths) {
        if (QFileInfo(path).suffix().compare(QStringLiteral("gif"), Qt::CaseInsensitive) == 0)
            ImportGif(path);
        else
            AddImage(path);
    }
}

bool GifManagerPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == frameList_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        removeCurrent();
        return true;
    }
    if (watched == frameList_->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* e = static_cast<QDropEvent*>(event);
            const QList<QUrl> urls = e->mimeData()->urls();
            if (!urls.isEmpty() && urls.first().isLocalFile()) {
                e->acceptProposedAction();
                return true;
            }
            return false;
        }
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            QStringList paths;
            for (const QUrl& u : e->mimeData()->urls())
                if (u.isLocalFile()) paths << u.toLocalFile();
            e->acceptProposedAction();
            // The command runs after the drag has finished, not inside the drop handler.
            QMetaObject::invokeMethod(this, [this, paths] { AddDroppedFiles(paths); }, Qt::QueuedConnection);
            return true;
        }
        default:
            break;
        }
    }
    return Page::eventFilter(watched, event);
}

void GifManagerPage::AddImage(const QString& chosen) {
    ctx_.commands.run(BusyCursor::AppStarting, [&](CommandScope&) {
        int p = selectedIndex();
        if (p < 0) p = 0;
        const QString path = !chosen.isEmpty() ? chosen
                                               : ctx_.prompts.openFile(QStringLiteral("Add image"), QString(),
                                                                       QtFilter(QString::fromLatin1(kPictureFilter)));
        if (!path.isEmpty()) {
            const int n = ctx_.state.NextAnimationNumber;
            const Raster picture = LoadPictureAsFrame(ctx_.workspace, ctx_.workImage, path.toStdString(), n);
            if (list_.empty())
                setGlobalSize(std::min(picture.width(), kMaxGlobalSize), std::min(picture.height(), kMaxGlobalSize));
            insertEntry(std::min(p, list_.count()), n);
            ++ctx_.state.NextAnimationNumber;
        }
        renderSelected();
    });
}

void GifManagerPage::addSequence() {
    // The dialog runs before the command starts, so that its preview can report errors.
    if (ctx_.commands.busy() || sequenceDialog_->exec() != QDialog::Accepted) return;
    ctx_.commands.run(BusyCursor::None, [&](CommandScope& s) {
        sequenceDialog_->clearPreview();
        const QStringList files = sequenceDialog_->sequence();
        if (files.isEmpty()) return;
        struct Finally { // on every way out, also after a file that cannot be loaded
            AddSequenceDialog* dialog;
            ~Finally() { dialog->clearSequence(); }
        } finally{sequenceDialog_};
        s.showGauge(int(files.size()));
        CanvasParams params = canvasParams();
        for (int i = 0; i < files.size(); ++i) {
            {
                OverrideCursor cursor(Qt::BusyCursor);
                const bool wasEmpty = list_.empty();
                AppendPictureFile(ctx_.workspace, ctx_.workImage, files[i].toStdString(), list_, params,
                                  ctx_.state.NextAnimationNumber);
                if (wasEmpty)
                    setGlobalSize(std::min(params.width, kMaxGlobalSize), std::min(params.height, kMaxGlobalSize));
                syncLabels();
            }
            s.setProgress(i + 1);
        }
    });
}

void GifManagerPage::addEmpty() {
    ctx_.commands.run(BusyCursor::AppStarting, [&](CommandScope&) {
        int p = selectedIndex();
        if (p < 0) p = 0;
        if (list_.empty()) setGlobalSize(100, 100);
        const CanvasParams params = canvasParams();
        Raster picture(params.width, params.height, PixelFormat::Bgr24);
        picture.canvas().brush.color = params.background;
        picture.canvas().fillRect(0, 0, params.width, params.height);
        const int n = ctx_.state.NextAnimationNumber;
        ctx_.workspace.writeFrame(FrameKind::Animation, n, [&](const std::filesystem::path& path) {
            ctx_.workImage.saveToBmpFile(path, picture);
        });
        insertEntry(std::min(p, list_.count()), n);
        ++ctx_.state.NextAnimationNumber;
        renderSelected();
    });
}

void GifManagerPage::removeCurrent() {
    if (list_.empty() || selectedIndex() < 0) return;
    ctx_.commands.run(BusyCursor::None, [&](CommandScope&) {
        if (!ctx_.prompts.confirm(QStringLiteral("This image will be deleted. Are you sure?"))) return;
        OverrideCursor cursor(Qt::BusyCursor);
        const int p = selectedIndex();
        if (p < 0 || p >= list_.count()) return;
        ctx_.workspace.deleteFrame(FrameKind::Animation, list_.frameNumber(p));
        list_.removeAt(p);
        syncLabels();
        if (list_.empty()) {
            showEmptyPreview();
            return;
        }
        selectRow(p == list_.count() ? p - 1 : p);
        renderSelected();
    });
}

void GifManagerPage::removeAll() {
    if (list_.empty()) return;
    ctx_.commands.run(BusyCursor::AppStarting, [&](CommandScope&) {
        if (!ctx_.prompts.confirm(QStringLiteral("All images will be deleted. Are you sure?"))) return;
        for (int i = 0; i < list_.count(); ++i) ctx_.workspace.deleteFrame(FrameKind::Animation, list_.frameNumber(i));
        list_.clear();
        syncLabels();
        showEmptyPreview();
        setGlobalSize(0, 0);
        {
            const QSignalBlocker bx(offsetX_), by(offsetY_);
            offsetX_->setValue(0);
            offsetY_->setValue(0);
        }
        frameWidth_->setText(QStringLiteral("."));
        frameHeight_->setText(QStringLiteral("."));
        stretchCheck_->setChecked(false);
    });
}

} // namespace kv
