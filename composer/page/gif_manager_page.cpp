// The "GIF manager" page: its controls, the enabling rules and the list commands; the
// work itself (composition, GIF save and import, picture files) lives in the core files.
#include "composer/page/gif_manager_page.h"

#include "composer/page/add_sequence_dialog.h"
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
#include <QFileInfo>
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
    "EMF files (*.emf)|*.emf|ICO files (*.ico)|*.ico|CUR files (*.cur)|*.cur";
const char* const kImportFilter = "GIF files (*.gif)|*.gif";
const char* const kSaveGifFilter = "GIF Image (*.gif)|*.gif";

// Sets a cursor for the life of the object (for commands whose cursor starts late).
struct OverrideCursor {
    explicit OverrideCursor(Qt::CursorShape shape) { QApplication::setOverrideCursor(shape); }
    ~OverrideCursor() { QApplication::restoreOverrideCursor(); }
    OverrideCursor(const OverrideCursor&) = delete;
    OverrideCursor& operator=(const OverrideCursor&) = delete;
};

TBitmap FromQImage(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    TBitmap b(rgb.width(), rgb.height(), TPixelFormat::pf24bit);
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* src = rgb.constScanLine(y);
        std::uint8_t* dst = b.ScanLine(y);
        for (int x = 0; x < rgb.width(); ++x) {
            dst[3 * x] = src[3 * x + 2];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x];
        }
    }
    return b;
}

// "Name|*.a;*.b|..." as Qt's "Name (*.a *.b);;..." filter form.
QString QtFilter(const QString& delphiFilter) {
    const QStringList parts = delphiFilter.split(QLatin1Char('|'));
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

// ---- TGifView ----

TGifView::TGifView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("GIFview"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    setPalette(pal);
    setAutoFillBackground(true);
    setVisible(false); // until the first render
}

void TGifView::PictureChanged() {
    setFixedSize(picture_.Width(), picture_.Height());
    update();
}

void TGifView::paintEvent(QPaintEvent*) {
    if (picture_.Empty() || picture_.PixelFormat() != TPixelFormat::pf24bit) return;
    const QImage image(picture_.Bits(), picture_.Width(), picture_.Height(), qsizetype(picture_.RowStride()),
                       QImage::Format_BGR888);
    QPainter(this).drawImage(0, 0, image);
}

void TGifView::mousePressEvent(QMouseEvent* e) {
    emit Pressed(int(e->position().x()), int(e->position().y()));
    QWidget::mousePressEvent(e);
}

// ---- TColorSwatch ----

TColorSwatch::TColorSwatch(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Panel2"));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setAutoFillBackground(true);
    setToolTip(QStringLiteral("Background color - Double Click to Edit"));
    setFixedSize(40, 21);
    SetColor(clWhite);
}

void TColorSwatch::SetColor(TColor c) {
    color_ = c & 0x00FFFFFF;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(GetRValue(color_), GetGValue(color_), GetBValue(color_)));
    setPalette(pal);
    update();
}

void TColorSwatch::mouseDoubleClickEvent(QMouseEvent* e) {
    emit DoubleClicked();
    QFrame::mouseDoubleClickEvent(e);
}

// ---- GifManagerPage ----

GifManagerPage::GifManagerPage(AppContext& context, QWidget* parent) : TPage(parent), ctx_(context) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(2);
    auto* buttonRow = new QWidget(this);
    BuildButtons(buttonRow);
    v->addWidget(buttonRow);

    auto* body = new QHBoxLayout;
    v->addLayout(body, 1);

    listBox3_ = new QListWidget(this);
    listBox3_->setObjectName(QStringLiteral("ListBox3"));
    listBox3_->setSelectionMode(QAbstractItemView::SingleSelection);
    listBox3_->setFixedWidth(100);
    body->addWidget(listBox3_);
    // After the selection has moved (currentRowChanged comes before it).
    connect(listBox3_, &QListWidget::itemSelectionChanged, this, [this] {
        if (!selecting_) ListBox3Click();
    });

    auto* right = new QVBoxLayout;
    body->addLayout(right, 1);
    auto* groups = new QHBoxLayout;
    right->addLayout(groups);

    // " Global parameters "
    auto* global = new QGroupBox(QStringLiteral(" Global parameters "), this);
    auto* gg = new QGridLayout(global);
    gg->setContentsMargins(4, 2, 4, 2);
    spinWidth_ = new QSpinBox(global);
    spinWidth_->setObjectName(QStringLiteral("SpinEdit2"));
    spinWidth_->setToolTip(QStringLiteral("Global width"));
    spinHeight_ = new QSpinBox(global);
    spinHeight_->setObjectName(QStringLiteral("SpinEdit3"));
    spinHeight_->setToolTip(QStringLiteral("Global height"));
    for (QSpinBox* s : {spinWidth_, spinHeight_}) {
        s->setRange(0, kMaxGlobalSize);
        s->setValue(0);
        connect(s, &QSpinBox::valueChanged, this, [this](int) { RenderSelected(); });
    }
    gg->addWidget(new QLabel(QStringLiteral("Width"), global), 0, 0);
    gg->addWidget(spinWidth_, 0, 1);
    gg->addWidget(new QLabel(QStringLiteral("Height"), global), 1, 0);
    gg->addWidget(spinHeight_, 1, 1);
    panel2_ = new TColorSwatch(global);
    connect(panel2_, &TColorSwatch::DoubleClicked, this, &GifManagerPage::SwatchDoubleClick);
    pipette_ = new QToolButton(global);
    pipette_->setObjectName(QStringLiteral("PipetteButton"));
    pipette_->setCheckable(true);
    pipette_->setIcon(QIcon(PipetteCursor().pixmap()));
    pipette_->setToolTip(QStringLiteral("Pick the background colour from the preview"));
    connect(pipette_, &QToolButton::toggled, this, [this](bool down) {
        if (down)
            gifView_->setCursor(PipetteCursor());
        else
            gifView_->unsetCursor();
    });
    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(panel2_);
    colourRow->addWidget(pipette_);
    gg->addLayout(colourRow, 2, 0, 1, 2);
    edit2_ = new QLineEdit(QStringLiteral("500"), global);
    edit2_->setObjectName(QStringLiteral("Edit2"));
    edit2_->setToolTip(QStringLiteral("frame delay:\r\nfor GIF - 40...5000ms,\r\nfor AVI - 40...1000ms"));
    edit2_->setFixedWidth(50);
    connect(edit2_, &QLineEdit::textChanged, this,
            [this](const QString& t) { ctx_.state.AnimationDelay = ParseDelayText(t); });
    auto* delayRow = new QHBoxLayout;
    delayRow->addWidget(edit2_);
    delayRow->addWidget(new QLabel(QStringLiteral("ms"), global));
    gg->addLayout(delayRow, 3, 0, 1, 2);
    checkBox1_ = new QCheckBox(QStringLiteral("Stretch"), global);
    checkBox1_->setObjectName(QStringLiteral("CheckBox1"));
    checkBox1_->setToolTip(
        QStringLiteral("Indicates whether the each image should be changed so that it exactly fits the global size"));
    connect(checkBox1_, &QCheckBox::toggled, this, [this](bool) { RenderSelected(); });
    gg->addWidget(checkBox1_, 4, 0, 1, 2);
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
    spinOffX_ = new QSpinBox(current);
    spinOffX_->setObjectName(QStringLiteral("SpinEdit4"));
    spinOffX_->setToolTip(QStringLiteral("Offset X"));
    spinOffY_ = new QSpinBox(current);
    spinOffY_->setObjectName(QStringLiteral("SpinEdit5"));
    spinOffY_->setToolTip(QStringLiteral("Offset Y"));
    for (QSpinBox* s : {spinOffX_, spinOffY_}) {
        s->setRange(-kMaxOffset, kMaxOffset);
        s->setValue(0);
    }
    connect(spinOffX_, &QSpinBox::valueChanged, this, [this](int) { OffsetChanged(true); });
    connect(spinOffY_, &QSpinBox::valueChanged, this, [this](int) { OffsetChanged(false); });
    cg->addWidget(spinOffX_, 1, 0, 1, 3);
    cg->addWidget(spinOffY_, 2, 0, 1, 3);
    groups->addWidget(current);

    // The separate-image save with its format list, the transition group, the sequence.
    auto* side = new QVBoxLayout;
    saveFormat_ = new QComboBox(this);
    for (const char* f : {"BMP", "JPG", "GIF", "TIF", "PCX", "PNG", "TGA", "JPEG2000"}) saveFormat_->addItem(f);
    auto* saveRow = new QHBoxLayout;
    saveRow->addWidget(buttons_[btSaveImages]);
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
    transitionGroup_->setObjectName(QStringLiteral("TransitionGroup"));
    groups->addWidget(transitionGroup_, 1);

    // The preview, at the canvas's own size.
    auto* previewArea = new QWidget(this);
    auto* pa = new QVBoxLayout(previewArea);
    pa->setContentsMargins(0, 0, 0, 0);
    gifView_ = new TGifView(previewArea);
    pa->addWidget(gifView_, 0, Qt::AlignLeft | Qt::AlignTop);
    pa->addStretch(1);
    right->addWidget(previewArea, 1);
    connect(gifView_, &TGifView::Pressed, this, &GifManagerPage::PipettePressed);

    form22_ = new TForm22(ctx_, this);
}

GifManagerPage::~GifManagerPage() = default;

void GifManagerPage::BuildButtons(QWidget* row) {
    struct ButtonDef {
        Button id;
        const char* name;
        const char* hint;
        QStyle::StandardPixmap icon;
    };
    const ButtonDef defs[] = {
        {btLoadCaptured, "LoadCapturedButton", "load from the captured frames", QStyle::SP_ArrowDown},
        {btImportGif, "ImportGifButton", "Import GIF", QStyle::SP_DialogOpenButton},
        {btSaveGif, "SaveGifButton", "Save GIF", QStyle::SP_DialogSaveButton},
        {btDuplicate, "DuplicateButton", "Duplicate image", QStyle::SP_FileDialogNewFolder},
        {btPaste, "PasteButton", "Paste from Clipboard", QStyle::SP_FileDialogContentsView},
        {btMoveUp, "MoveUpButton", "Move image up", QStyle::SP_ArrowUp},
        {btMoveDown, "MoveDownButton", "Move image down", QStyle::SP_ArrowDown},
        {btAddImage, "AddImageButton", "Add image", QStyle::SP_FileIcon},
        {btAddSequence, "AddSequenceButton", "Add a images sequence", QStyle::SP_FileDialogListView},
        {btAddEmpty, "AddEmptyButton", "Add empty image", QStyle::SP_FileDialogStart},
        {btRemoveCurrent, "RemoveCurrentButton", "Remove current image", QStyle::SP_DialogDiscardButton},
        {btRemoveAll, "RemoveAllButton", "Remove all images", QStyle::SP_TrashIcon},
        {btAviExport, "AviExportButton", "AVI export", QStyle::SP_MediaPlay},
        {btSaveImages, "SaveImagesButton", "Saves an separate images to disk", QStyle::SP_DriveHDIcon},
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
        if (s.id != btSaveImages) h->addWidget(b);
    }
    h->addStretch(1);
    connect(buttons_[btLoadCaptured], &QToolButton::clicked, this, &GifManagerPage::LoadCapturedClick);
    connect(buttons_[btImportGif], &QToolButton::clicked, this, &GifManagerPage::ImportGifClick);
    connect(buttons_[btSaveGif], &QToolButton::clicked, this, &GifManagerPage::SaveGifClick);
    connect(buttons_[btDuplicate], &QToolButton::clicked, this, &GifManagerPage::DuplicateClick);
    connect(buttons_[btPaste], &QToolButton::clicked, this, &GifManagerPage::PasteClick);
    connect(buttons_[btMoveUp], &QToolButton::clicked, this, &GifManagerPage::MoveUpClick);
    connect(buttons_[btMoveDown], &QToolButton::clicked, this, &GifManagerPage::MoveDownClick);
    connect(buttons_[btAddImage], &QToolButton::clicked, this, &GifManagerPage::AddImageClick);
    connect(buttons_[btAddSequence], &QToolButton::clicked, this, &GifManagerPage::AddSequenceClick);
    connect(buttons_[btAddEmpty], &QToolButton::clicked, this, &GifManagerPage::AddEmptyClick);
    connect(buttons_[btRemoveCurrent], &QToolButton::clicked, this, &GifManagerPage::RemoveCurrentClick);
    connect(buttons_[btRemoveAll], &QToolButton::clicked, this, &GifManagerPage::RemoveAllClick);
}

void GifManagerPage::EnablingTick() {
    const int count = list_.Count();
    const int sel = SelectedIndex();
    const bool selected = count > 0 && sel >= 0;
    buttons_[btLoadCaptured]->setEnabled(ctx_.strip.Count() > 0);
    for (Button b : {btSaveGif, btSaveImages, btRemoveAll}) buttons_[b]->setEnabled(count > 0);
    for (Button b : {btDuplicate, btPaste, btRemoveCurrent}) buttons_[b]->setEnabled(selected);
    buttons_[btMoveUp]->setEnabled(selected && sel > 0);
    buttons_[btMoveDown]->setEnabled(selected && sel < count - 1);
    buttons_[btAviExport]->setEnabled(count >= 2);
    for (Button b : {btImportGif, btAddImage, btAddSequence, btAddEmpty}) buttons_[b]->setEnabled(true);
}

int GifManagerPage::SelectedIndex() const {
    const int row = listBox3_->currentRow();
    if (row < 0 || !listBox3_->item(row) || !listBox3_->item(row)->isSelected()) return -1;
    return row;
}

void GifManagerPage::SelectRow(int p) {
    selecting_ = true;
    listBox3_->setCurrentRow(p);
    selecting_ = false;
}

void GifManagerPage::SyncLabels() {
    selecting_ = true;
    const int want = int(list_.Labels.size());
    while (listBox3_->count() > want) delete listBox3_->takeItem(listBox3_->count() - 1);
    for (int i = 0; i < want; ++i) {
        if (i < listBox3_->count()) {
            if (listBox3_->item(i)->text() != list_.Labels[i]) listBox3_->item(i)->setText(list_.Labels[i]);
        } else {
            listBox3_->addItem(list_.Labels[i]);
        }
    }
    selecting_ = false;
}

void GifManagerPage::InsertEntry(int position, int number) {
    list_.Insert(position, number);
    SyncLabels();
}

CanvasParams GifManagerPage::Params() const {
    return {spinWidth_->value(), spinHeight_->value(), panel2_->Color(), checkBox1_->isChecked()};
}

void GifManagerPage::SetGlobalSize(int width, int height) {
    const QSignalBlocker bw(spinWidth_), bh(spinHeight_);
    spinWidth_->setValue(width);
    spinHeight_->setValue(height);
}

bool GifManagerPage::ComposeEntryOnCanvas(int i, TBitmap& canvas, bool stretch) const {
    CanvasParams p = Params();
    p.stretch = stretch;
    return ComposeEntry(ctx_.workspace, list_.Entry(i), p, canvas);
}

void GifManagerPage::ListBox3Click() { RenderSelected(); }

void GifManagerPage::RenderSelected() {
    const int p = SelectedIndex();
    if (list_.Empty() || p < 0 || p >= list_.Count()) return;
    const FrameEntry e = list_.Entry(p);
    const std::optional<TBitmap> picture = ReadAnimationFrame(ctx_.workspace, e.number);
    if (!picture) return;
    frameWidth_->setText(QString::number(picture->Width()));
    frameHeight_->setText(QString::number(picture->Height()));
    {
        // The fields clamp; a value they change is stored back into the entry.
        const QSignalBlocker bx(spinOffX_), by(spinOffY_);
        spinOffX_->setValue(e.offX);
        spinOffY_->setValue(e.offY);
        if (spinOffX_->value() != e.offX) list_.SetOffX(p, spinOffX_->value());
        if (spinOffY_->value() != e.offY) list_.SetOffY(p, spinOffY_->value());
    }
    const CanvasParams params = Params();
    gifView_->setVisible(true);
    ComposePicture(*picture, spinOffX_->value(), spinOffY_->value(), params, gifView_->Picture());
    gifView_->PictureChanged();
    ctx_.window.GrowWindow(params.width + kWindowExtraWidth, params.height + kWindowExtraHeight);
}

void GifManagerPage::OffsetChanged(bool x) {
    const int p = SelectedIndex();
    if (p < 0 || p >= list_.Count()) return;
    if (x)
        list_.SetOffX(p, spinOffX_->value());
    else
        list_.SetOffY(p, spinOffY_->value());
    RenderSelected();
}

void GifManagerPage::SwatchDoubleClick() {
    if (const std::optional<TColor> c = ctx_.prompts.ChooseColor(panel2_->Color())) panel2_->SetColor(*c);
}

void GifManagerPage::PipettePressed(int x, int y) {
    if (!pipette_->isChecked()) return;
    const TBitmap& pic = gifView_->Picture();
    if (x >= 0 && y >= 0 && x < pic.Width() && y < pic.Height()) panel2_->SetColor(pic.PixelColor(x, y));
    pipette_->setChecked(false); // restores the default cursor
}

void GifManagerPage::ShowEmptyPreview() {
    gifView_->Picture().SetSize(0, 0);
    gifView_->PictureChanged();
}

// ---- commands ----

void GifManagerPage::LoadCapturedClick() {
    ctx_.commands.Run(BusyCursor::Hourglass, [&](CommandScope& s) {
        CapturedStrip& strip = ctx_.strip;
        const Workspace& ws = ctx_.workspace;
        s.ShowGauge(strip.Count());
        int w = spinWidth_->value(), h = spinHeight_->value();
        for (int i = 0; i < strip.Count(); ++i) {
            s.SetProgress(i + 1);
            const int m = strip.FrameNumber(i);
            if (!ws.Exists(FrameKind::Captured, m)) continue;
            const int n = ctx_.state.NextAnimationNumber;
            CopyNoReplace(ws.StoredName(FrameKind::Captured, m), ws.StoredName(FrameKind::Animation, n));
            if (const std::optional<TBitmap> picture = ws.ReadFrame(FrameKind::Captured, m)) {
                w = std::max(w, std::min(picture->Width(), kMaxGlobalSize));
                h = std::max(h, std::min(picture->Height(), kMaxGlobalSize));
                SetGlobalSize(w, h);
            }
            list_.Append(n, 0, 0);
            SyncLabels();
            ++ctx_.state.NextAnimationNumber;
        }
    });
}

void GifManagerPage::ImportGifClick() {
    ctx_.commands.Run(BusyCursor::AppStarting, [&](CommandScope& s) {
        const QString path =
            ctx_.prompts.OpenFile(QStringLiteral("Import GIF"), QString(), QtFilter(QString::fromLatin1(kImportFilter)));
        if (!path.isEmpty()) {
            lastImportName_ = path;
            CanvasParams params = Params();
            struct Sync { // entries appended before an error stay, and are shown
                GifManagerPage* page;
                CanvasParams& params;
                ~Sync() {
                    page->SetGlobalSize(std::min(params.width, kMaxGlobalSize), std::min(params.height, kMaxGlobalSize));
                    page->SyncLabels();
                }
            } sync{this, params};
            ImportGifFile(ctx_.workspace, path.toStdString(), list_, params, ctx_.state.NextAnimationNumber,
                          [&] { s.PumpMessages(); });
        }
        if (list_.Count() > 0) SelectRow(0);
        RenderSelected();
    });
}

void GifManagerPage::SaveGifClick() {
    ctx_.commands.Run(BusyCursor::None, [&](CommandScope& s) {
        const int delay = ctx_.state.AnimationDelay;
        if (!GifDelayValid(delay)) {
            ctx_.prompts.Warn(QStringLiteral("The frame delay should be 40...5000 millisecond.\r\nPut the correct value."));
            return;
        }
        OverrideCursor cursor(Qt::WaitCursor);
        s.ShowGauge(list_.Count() - 1);
        {
            const QSignalBlocker b(edit2_);
            edit2_->setText(QString::number(delay));
        }
        std::vector<FrameEntry> entries;
        for (int i = 0; i < list_.Count(); ++i) entries.push_back(list_.Entry(i));
        GifSaveOptions options;
        options.delayHundredths = DelayHundredths(delay);
        options.backward = backward_->isChecked();
        options.threads = saveThreads_;
        GifSaveHooks hooks;
        hooks.beforeEntry = [&] { s.PumpMessages(); };
        hooks.progress = [&](int i) { s.SetProgress(i); };
        hooks.whileWaiting = [&] { s.PumpMessages(); };
        const std::vector<std::uint8_t> bytes = BuildAnimatedGif(ctx_.workspace, entries, Params(), options, hooks);

        const QString proposed = lastImportName_.isEmpty()
                                     ? QStringLiteral(".gif")
                                     : QFileInfo(lastImportName_).path() + QLatin1Char('/') +
                                           QFileInfo(lastImportName_).completeBaseName() + QStringLiteral(".gif");
        QString target =
            ctx_.prompts.SaveFile(QStringLiteral("Save GIF"), proposed, QtFilter(QString::fromLatin1(kSaveGifFilter)));
        if (target.isEmpty()) return;
        if (QFileInfo(target).suffix().isEmpty()) target += QStringLiteral(".gif");
        SaveFileAtomically(target.toStdString(), [&](const std::filesystem::path& temp) {
            TFileStream out(temp, TFileStream::Mode::Create);
            out.Write(bytes.data(), bytes.size());
            out.Flush();
        });
    });
}

void GifManagerPage::DuplicateClick() {
    ctx_.commands.Run(BusyCursor::AppStarting, [&](CommandScope&) {
        if (list_.Empty()) return; // pressed before the enabling tick caught up
        int p = SelectedIndex();
        if (p < 0) p = 0;
        const int n = ctx_.state.NextAnimationNumber;
        ctx_.workspace.CopyFrame(FrameKind::Animation, list_.FrameNumber(p), n);
        list_.Duplicate(p, n);
        ++ctx_.state.NextAnimationNumber;
        SyncLabels();
        SelectRow(p + 1);
    });
}

void GifManagerPage::PasteClick() {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime || !mime->hasImage()) {
        ctx_.prompts.Warn(QStringLiteral("Clipboard does not contain graphic objects"));
        return;
    }
    ctx_.commands.Run(BusyCursor::AppStarting, [&](CommandScope&) {
        if (list_.Empty()) return;
        int p = SelectedIndex();
        if (p < 0) p = 0;
        const QImage image = qvariant_cast<QImage>(mime->imageData());
        if (image.isNull()) throw ELoadError("Clipboard does not contain graphic objects");
        const TBitmap picture = FromQImage(image);
        const int n = list_.FrameNumber(p);
        if (ctx_.workspace.Exists(FrameKind::Animation, n)) {
            ctx_.workspace.DeleteFrame(FrameKind::Animation, n);
            ctx_.workspace.WriteFrame(FrameKind::Animation, n, [&](const std::filesystem::path& path) {
                ctx_.workImage.SaveToFileBMP(path, picture);
            });
            list_.SetOffX(p, 0);
            list_.SetOffY(p, 0);
        }
        RenderSelected();
    });
}

void GifManagerPage::MoveUpClick() {
    ctx_.commands.Run(BusyCursor::AppStarting, [&](CommandScope&) {
        int p = SelectedIndex();
        if (p < 0) p = 0;
        if (p > 0 && p < list_.Count()) {
            list_.Swap(p, p - 1);
            SelectRow(p - 1);
            RenderSelected();
        }
    });
}

void GifManagerPage::MoveDownClick() {
    ctx_.commands.Run(BusyCursor::AppStarting, [&](CommandScope&) {
        int p = SelectedIndex();
        if (p < 0) p = 0;
        if (p < list_.Count() - 1) {
            list_.Swap(p, p + 1);
            SelectRow(p + 1);
            RenderSelected();
        }
    });
}

void GifManagerPage::AddImageClick() {
    ctx_.commands.Run(BusyCursor::AppStarting, [&](CommandScope&) {
        int p = SelectedIndex();
        if (p < 0) p = 0;
        const QString path =
            ctx_.prompts.OpenFile(QStringLiteral("Add image"), QString(), QtFilter(QString::fromLatin1(kPictureFilter)));
        if (!path.isEmpty()) {
            const int n = ctx_.state.NextAnimationNumber;
            const TBitmap picture = LoadPictureAsFrame(ctx_.workspace, ctx_.workImage, path.toStdString(), n);
            if (list_.Empty())
                SetGlobalSize(std::min(picture.Width(), kMaxGlobalSize), std::min(picture.Height(), kMaxGlobalSize));
            InsertEntry(std::min(p, list_.Count()), n);
            ++ctx_.state.NextAnimationNumber;
        }
        RenderSelected();
    });
}

void GifManagerPage::AddSequenceClick() {
    // The dialog runs before the command starts, so that its preview can report errors.
    if (ctx_.commands.Busy() || form22_->exec() != QDialog::Accepted) return;
    ctx_.commands.Run(BusyCursor::None, [&](CommandScope& s) {
        form22_->ClearPreview();
        const QStringList files = form22_->Sequence();
        if (files.isEmpty()) return;
        struct Finally { // on every way out, also after a file that cannot be loaded
            TForm22* dialog;
            ~Finally() { dialog->ClearSequence(); }
        } finally{form22_};
        s.ShowGauge(int(files.size()));
        CanvasParams params = Params();
        for (int i = 0; i < files.size(); ++i) {
            {
                OverrideCursor cursor(Qt::BusyCursor);
                const bool wasEmpty = list_.Empty();
                AppendPictureFile(ctx_.workspace, ctx_.workImage, files[i].toStdString(), list_, params,
                                  ctx_.state.NextAnimationNumber);
                if (wasEmpty)
                    SetGlobalSize(std::min(params.width, kMaxGlobalSize), std::min(params.height, kMaxGlobalSize));
                SyncLabels();
            }
            s.SetProgress(i + 1);
        }
    });
}

void GifManagerPage::AddEmptyClick() {
    ctx_.commands.Run(BusyCursor::AppStarting, [&](CommandScope&) {
        int p = SelectedIndex();
        if (p < 0) p = 0;
        if (list_.Empty()) SetGlobalSize(100, 100);
        const CanvasParams params = Params();
        TBitmap picture(params.width, params.height, TPixelFormat::pf24bit);
        picture.Canvas().Brush.Color = params.background;
        picture.Canvas().FillRect(0, 0, params.width, params.height);
        const int n = ctx_.state.NextAnimationNumber;
        ctx_.workspace.WriteFrame(FrameKind::Animation, n, [&](const std::filesystem::path& path) {
            ctx_.workImage.SaveToFileBMP(path, picture);
        });
        InsertEntry(std::min(p, list_.Count()), n);
        ++ctx_.state.NextAnimationNumber;
        RenderSelected();
    });
}

void GifManagerPage::RemoveCurrentClick() {
    if (list_.Empty() || SelectedIndex() < 0) return;
    ctx_.commands.Run(BusyCursor::None, [&](CommandScope&) {
        if (!ctx_.prompts.Confirm(QStringLiteral("This image will be deleted. Are you sure?"))) return;
        OverrideCursor cursor(Qt::BusyCursor);
        const int p = SelectedIndex();
        if (p < 0 || p >= list_.Count()) return;
        ctx_.workspace.DeleteFrame(FrameKind::Animation, list_.FrameNumber(p));
        list_.RemoveAt(p);
        SyncLabels();
        if (list_.Empty()) {
            ShowEmptyPreview();
            return;
        }
        SelectRow(p == list_.Count() ? p - 1 : p);
        RenderSelected();
    });
}

void GifManagerPage::RemoveAllClick() {
    if (list_.Empty()) return;
    ctx_.commands.Run(BusyCursor::AppStarting, [&](CommandScope&) {
        if (!ctx_.prompts.Confirm(QStringLiteral("All images will be deleted. Are you sure?"))) return;
        for (int i = 0; i < list_.Count(); ++i) ctx_.workspace.DeleteFrame(FrameKind::Animation, list_.FrameNumber(i));
        list_.Clear();
        SyncLabels();
        ShowEmptyPreview();
        SetGlobalSize(0, 0);
        {
            const QSignalBlocker bx(spinOffX_), by(spinOffY_);
            spinOffX_->setValue(0);
            spinOffY_->setValue(0);
        }
        frameWidth_->setText(QStringLiteral("."));
        frameHeight_->setText(QStringLiteral("."));
        checkBox1_->setChecked(false);
    });
}

} // namespace kv
