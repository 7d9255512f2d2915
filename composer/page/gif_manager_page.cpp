// The "GIF manager" page: its layout, the enabling rules, the selection and the preview
// of the selected frame. The commands are in gif_manager_commands.cpp.
#include "composer/page/gif_manager_page.h"

#include "composer/page/add_sequence_dialog.h"
#include "composer/page/animation_change.h"
#include "composer/page/avi_export_command.h"
#include "composer/page/gif_optimize_controls.h"
#include "composer/gif_import.h"
#include "composer/gif_save.h"
#include "composer/page/pipette_cursor.h"
#include "timeline/timed_frames.h"

#include "shell/captured_strip.h"
#include "shell/command_guard.h"
#include "shell/job_runner.h"
#include "shell/session_state.h"
#include "shell/thumbnail_view.h"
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
#include <QStyledItemDelegate>
#include <QHash>
#include <QMap>
#include <QTimer>
#include <QUndoStack>

#include <algorithm>

namespace kv {

namespace {

constexpr int kWindowExtraWidth = 250;  // the window is this much wider than the canvas it shows
// Added to the canvas height in the same way: a 320×200 canvas asks growWindow for 570×440.
constexpr int kWindowExtraHeight = 240;

} // namespace

// ---- GifManagerPage ----

namespace {

// Rows show their label and, beside it, the entry's delay; the item's text stays the label.
constexpr int kDelayRole = Qt::UserRole + 1;
// Undo steps of typing in the delay field merge into one.
constexpr int kDelayMergeId = 0x6b64;

// Rows show a thumbnail of the entry's picture, its label and its delay; the delay is
// edited in place (F2 or a double click): a spin field from the shortest delay a frame
// gets, applied to every selected row when the edited row is one of them.
class FrameRowDelegate : public QStyledItemDelegate {
public:
    // The zero-interval single-shot timer runs makeNext once per turn of the event loop;
    // thumbnail() starts it only when it is not already running, so many rows painted at once
    // share one pending run.
    FrameRowDelegate(GifManagerPage& page, QObject* parent) : QStyledItemDelegate(parent), page_(page) {
        making_.setSingleShot(true);
        making_.setInterval(0);
        connect(&making_, &QTimer::timeout, this, [this] { makeNext(); });
    }

    static constexpr int kThumbWidth = 40;
    static constexpr int kThumbHeight = 30;

    // A row is at least 34 px high, so the 30 px thumbnail keeps 2 px above and below even when
    // the font's own row height is smaller.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(std::max(s.height(), kThumbHeight + 4));
        return s;
    }

    // Rows without a delay value get no editor, and returning null leaves them uneditable. These
    // are the rows past the model's count, for which syncLabels stores an empty delay.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        if (!index.data(kDelayRole).isValid()) return nullptr;
        auto* field = new QSpinBox(parent);
        field->setObjectName(QStringLiteral("entryDelayField"));
        field->setAccessibleName(GifManagerPage::tr("Delay of the frame"));
        // The spin field holds only delays a frame can get and steps by 10 ms, so a typed value
        // outside the range is clamped before it reaches setDelayOf.
        field->setRange(kMinFrameDelayMs, kMaxFrameDelayMs);
        field->setSingleStep(10);
        field->setSuffix(GifManagerPage::tr(" ms"));
        return field;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        static_cast<QSpinBox*>(editor)->setValue(index.data(kDelayRole).toInt());
    }
    // The item model is never written here. interpretText takes in text still being typed, and the
    // value goes to the page, which changes the animation as one undoable command.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        auto* field = static_cast<QSpinBox*>(editor);
        field->interpretText();
        std::vector<int> rows = page_.selectedRows();
        // The edited row carries the whole selection only when it belongs to it. With rows 1, 3
        // and 5 selected, editing row 3 sets all three, while editing row 4 sets only row 4.
        if (std::find(rows.begin(), rows.end(), index.row()) == rows.end()) rows = {index.row()};
        const int value = field->value();
        // The list is rebuilt by the change: not from inside the editor's commit.
        QMetaObject::invokeMethod(&page_, [page = &page_, rows, value] { page->setDelayOf(rows, value); },
                                  Qt::QueuedConnection);
    }
    // The editor starts 44 px in (the 40 px thumbnail and a 4 px gap), so the thumbnail stays
    // visible while the delay is edited.
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override {
        QRect r = option.rect;
        r.setLeft(r.left() + kThumbWidth + 4);
        editor->setGeometry(r);
    }

protected:
    // The delay becomes a second line of the shown text only. The item's own text stays the bare
    // label that syncLabels compares against.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant delay = index.data(kDelayRole);
        // The delay on a second line under the label.
        if (delay.isValid()) option->text += QChar(QChar::LineSeparator) + GifManagerPage::tr("%1 ms").arg(delay.toInt());
        const int row = index.row();
        // The thumbnail is only looked up for rows that have an entry in the model; label rows
        // beyond it are drawn without a picture.
        if (row < 0 || row >= page_.count()) return;
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->icon = QIcon(thumbnail(row));
        option->decorationSize = QSize(kThumbWidth, kThumbHeight);
    }

private:
    // Thumbnails by frame number (a frame's picture never changes). A row drawn before its
    // thumbnail exists shows an empty one; the thumbnails are then made one per turn of the
    // event loop, so a long list never holds the window up.
    QPixmap thumbnail(int row) const {
        // Thumbnails are cached by frame number, not by row, so moving or reordering rows reuses
        // them. A frame already pending is not queued twice, however often its row is painted.
        const FrameRef& frame = page_.model().at(row).frame;
        const auto it = thumbnails_.constFind(frame->number());
        if (it != thumbnails_.cend()) return *it;
        if (!pending_.contains(frame->number())) {
            pending_.insert(frame->number(), frame);
            if (!making_.isActive()) making_.start();
        }
        QPixmap empty(kThumbWidth, kThumbHeight);
        empty.fill(Qt::transparent);
        return empty;
    }
    // QMap keeps its keys in order, so the frame with the lowest pending number is made first.
    // Only one thumbnail is made per call.
    void makeNext() {
        if (pending_.isEmpty()) return;
        const auto next = pending_.begin();
        const FrameRef frame = next.value().lock();
        pending_.erase(next);
        if (!frame) { // removed from the list meanwhile
            if (!pending_.isEmpty()) making_.start();
            return;
        }
        // The picture is scaled to fit and centred on a transparent 40×30 ground. A 200×100
        // picture becomes 40×20 and is drawn at (0, 5).
        QPixmap pixmap(kThumbWidth, kThumbHeight);
        pixmap.fill(Qt::transparent);
        if (const std::shared_ptr<const Raster> picture = frame->picture()) {
            const QImage image = ToQImage(*picture).scaled(kThumbWidth, kThumbHeight, Qt::KeepAspectRatio,
                                                           Qt::SmoothTransformation);
            QPainter painter(&pixmap);
            painter.drawImage((kThumbWidth - image.width()) / 2, (kThumbHeight - image.height()) / 2, image);
        }
        // Past 4096 entries the whole cache is dropped, which bounds its memory. Rows painted
        // afterwards queue their thumbnails again.
        if (thumbnails_.size() > 4096) thumbnails_.clear();
        thumbnails_.insert(frame->number(), pixmap);
        // Repainting the list replaces the empty placeholder with the new thumbnail.
        page_.frameList()->viewport()->update();
        // The timer is restarted only while work remains, so an empty queue leaves it stopped
        // until thumbnail() queues a frame again.
        if (!pending_.isEmpty()) making_.start();
    }

    GifManagerPage& page_;
    // The cache is mutable because it is filled from thumbnail(), which initStyleOption calls as a
    // const method.
    mutable QHash<int, QPixmap> thumbnails_;
    // Rows drawn without a thumbnail, by frame number; not holding the frames (a frame's
    // file goes as soon as the list lets go of it).
    mutable QMap<int, std::weak_ptr<const StoredFrame>> pending_;
    mutable QTimer making_;
};

} // namespace

// The widgets are built top to bottom: button row, optimize row, then the frame list beside the
// parameter groups and the preview. Their signals are connected so the animation model is the
// single source that the fields and the workspace note follow.
GifManagerPage::GifManagerPage(AppContext& context, QWidget* parent)
    : Page(parent), ctx_(context), model_(context.workspace) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(2);
    auto* buttonRow = new QWidget(this);
    buildButtons(buttonRow);
    v->addWidget(buttonRow);
    // "Import as shown" beside Import GIF; "Optimize", the quality, the size estimate and
    // "Fit under" on a row of their own below the buttons, where they have room at any
    // window width.
    importAsShown_ = new QToolButton(buttonRow);
    importAsShown_->setObjectName(QStringLiteral("ImportAsShownButton"));
    importAsShown_->setToolTip(tr("Import as shown"));
    importAsShown_->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    importAsShown_->setAutoRaise(true);
    connect(importAsShown_, &QToolButton::clicked, this, &GifManagerPage::importGifAsShown);
    // The cast holds because buildButtons gives the row a QHBoxLayout. The extra button is
    // inserted just after Import GIF, not at the end of the row.
    auto* rowLayout = static_cast<QHBoxLayout*>(buttonRow->layout());
    rowLayout->insertWidget(rowLayout->indexOf(buttons_[ImportGifButton]) + 1, importAsShown_);
    optimizeControls_ = new GifOptimizeControls(*this, ctx_.workspace, this);
    auto* optimizeRow = new QHBoxLayout;
    optimizeRow->addWidget(optimizeControls_);
    optimizeRow->addStretch(1);
    v->addLayout(optimizeRow);

    auto* body = new QHBoxLayout;
    v->addLayout(body, 1);

    frameList_ = new QListWidget(this);
    frameList_->setObjectName(QStringLiteral("frameList"));
    frameList_->setAccessibleName(tr("Animation frames"));
    // Many rows can be selected for the timeline's operations; a drag moves them.
    frameList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The fixed width leaves room for a 40 px thumbnail and a short label with its delay line.
    frameList_->setFixedWidth(130);
    frameList_->setItemDelegate(new FrameRowDelegate(*this, frameList_));
    // Only F2 and a double click open the delay editor; typing into the list does not.
    frameList_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::DoubleClicked);
    frameList_->setDragEnabled(true);
    frameList_->setDragDropMode(QAbstractItemView::DragDrop);
    frameList_->setDefaultDropAction(Qt::MoveAction);
    body->addWidget(frameList_);
    // Pictures and GIF files dropped on the list are added to it.
    frameList_->setAcceptDrops(true);
    frameList_->viewport()->setAcceptDrops(true);
    // Drag and drop events reach an item view through its viewport, so the filter is installed
    // there as well as on the list itself.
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
    auto* global = new QGroupBox(tr(" Global parameters "), this);
    auto* gg = new QGridLayout(global);
    gg->setContentsMargins(4, 2, 4, 2);
    canvasWidth_ = new QSpinBox(global);
    canvasWidth_->setObjectName(QStringLiteral("canvasWidth"));
    canvasWidth_->setToolTip(tr("Global width"));
    canvasHeight_ = new QSpinBox(global);
    canvasHeight_->setObjectName(QStringLiteral("canvasHeight"));
    canvasHeight_->setToolTip(tr("Global height"));
    // Both fields start at 0. A change of either stores the pair in the model and redraws the
    // selected frame on the new canvas.
    for (QSpinBox* s : {canvasWidth_, canvasHeight_}) {
        s->setRange(0, kMaxGlobalSize);
        s->setValue(0);
        connect(s, &QSpinBox::valueChanged, this, [this](int) {
            model_.setCanvasSize(canvasWidth_->value(), canvasHeight_->value());
            renderSelected();
        });
    }
    gg->addWidget(new QLabel(tr("Width"), global), 0, 0);
    gg->addWidget(canvasWidth_, 0, 1);
    gg->addWidget(new QLabel(tr("Height"), global), 1, 0);
    gg->addWidget(canvasHeight_, 1, 1);
    backgroundSwatch_ = new ColorSwatch(global);
    connect(backgroundSwatch_, &ColorSwatch::doubleClicked, this, &GifManagerPage::editBackground);
    pipette_ = new QToolButton(global);
    pipette_->setObjectName(QStringLiteral("pipetteButton"));
    pipette_->setCheckable(true);
    pipette_->setIcon(QIcon(PipetteCursor().pixmap()));
    pipette_->setToolTip(tr("Pick the background colour from the preview"));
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
    // The field starts at 500 ms. Every edit is parsed, applied and recorded under kDelayMergeId,
    // so typing "1", "12", "120" becomes one undo step. recordChange adds nothing when the parsed
    // delay is unchanged.
    delayField_ = new QLineEdit(QStringLiteral("500"), global);
    delayField_->setObjectName(QStringLiteral("delayField"));
    delayField_->setToolTip(tr("frame delay:\r\nfor GIF - 40...5000ms,\r\nfor AVI - 40...1000ms"));
    delayField_->setFixedWidth(50);
    delayField_->setAccessibleName(tr("Frame delay"));
    connect(delayField_, &QLineEdit::textChanged, this, [this](const QString& t) {
        const int delay = ParseDelayText(t);
        const AnimationSnapshot before = model_.snapshot();
        model_.setDelay(delay);
        recordChange(tr("Set delay to %1 ms").arg(delay), before, kDelayMergeId);
    });
    auto* delayRow = new QHBoxLayout;
    delayRow->addWidget(delayField_);
    delayRow->addWidget(new QLabel(tr("ms"), global));
    gg->addLayout(delayRow, 3, 0, 1, 2);
    stretchCheck_ = new QCheckBox(tr("Stretch"), global);
    stretchCheck_->setObjectName(QStringLiteral("stretchCheck"));
    stretchCheck_->setToolTip(
        QStringLiteral("Indicates whether the each image should be changed so that it exactly fits the global size"));
    // The stretch choice is written into a copy of the canvas parameters, and the whole copy is
    // set back so the other canvas values stay as they were.
    connect(stretchCheck_, &QCheckBox::toggled, this, [this](bool on) {
        CanvasParams c = model_.canvas();
        c.stretch = on;
        model_.setCanvas(c);
        renderSelected();
    });
    gg->addWidget(stretchCheck_, 4, 0, 1, 2);
    groups->addWidget(global);

    // " Current frame "
    auto* current = new QGroupBox(tr(" Current frame "), this);
    auto* cg = new QGridLayout(current);
    cg->setContentsMargins(4, 2, 4, 2);
    // Both size labels show "." until renderSelected writes the selected picture's width and
    // height.
    frameWidth_ = new QLabel(QStringLiteral("."), current);
    frameWidth_->setToolTip(tr("Width"));
    frameHeight_ = new QLabel(QStringLiteral("."), current);
    frameHeight_->setToolTip(tr("Height"));
    cg->addWidget(frameWidth_, 0, 0);
    cg->addWidget(new QLabel(tr("x"), current), 0, 1);
    cg->addWidget(frameHeight_, 0, 2);
    offsetX_ = new QSpinBox(current);
    offsetX_->setObjectName(QStringLiteral("offsetX"));
    offsetX_->setToolTip(tr("Offset X"));
    offsetY_ = new QSpinBox(current);
    offsetY_->setObjectName(QStringLiteral("offsetY"));
    offsetY_->setToolTip(tr("Offset Y"));
    // Offsets may be negative and are limited to ±kMaxOffset; renderSelected relies on this
    // clamping.
    for (QSpinBox* s : {offsetX_, offsetY_}) {
        s->setRange(-kMaxOffset, kMaxOffset);
        s->setValue(0);
    }
    // Each field stores only its own coordinate, so changing X never rewrites the entry's Y.
    connect(offsetX_, &QSpinBox::valueChanged, this, [this](int) { offsetChanged(true); });
    connect(offsetY_, &QSpinBox::valueChanged, this, [this](int) { offsetChanged(false); });
    cg->addWidget(offsetX_, 1, 0, 1, 3);
    cg->addWidget(offsetY_, 2, 0, 1, 3);
    groups->addWidget(current);

    // The separate-image save with its format list, the transition group, the sequence.
    auto* side = new QVBoxLayout;
    saveFormat_ = new QComboBox(this);
    saveFormat_->setObjectName(QStringLiteral("saveImagesFormat"));
    // The format list is filled from the export format table, one item per format, in table order.
    for (int i = 0; i < kExportFormatCount; ++i)
        saveFormat_->addItem(QString::fromLatin1(ExportFormatRowOf(ExportFormatAt(i)).gifPageItem));
    auto* saveRow = new QHBoxLayout;
    // The save-images button was created without being put on the button row, so it is placed here
    // beside its format list.
    saveRow->addWidget(buttons_[SaveImagesButton]);
    saveRow->addWidget(saveFormat_);
    side->addLayout(saveRow);
    auto* sequence = new QGroupBox(tr(" Sequence "), this);
    auto* sq = new QVBoxLayout(sequence);
    sq->setContentsMargins(4, 2, 4, 2);
    forward_ = new QRadioButton(tr("forward"), sequence);
    backward_ = new QRadioButton(tr("backward"), sequence);
    // Forward is the default sequence direction.
    forward_->setChecked(true);
    sq->addWidget(forward_);
    sq->addWidget(backward_);
    side->addWidget(sequence);
    groups->addLayout(side);
    transitionGroup_ = new QGroupBox(tr(" Transition effect "), this);
    transitionGroup_->setObjectName(QStringLiteral("transitionGroup"));
    // The transition group takes the spare width of the row of groups (stretch factor 1).
    groups->addWidget(transitionGroup_, 1);

    // The preview, at the canvas's own size; a canvas larger than the window can grow to
    // (the screen's limit) scrolls rather than being cut off.
    auto* previewArea = new QScrollArea(this);
    previewArea->setObjectName(QStringLiteral("PreviewScroll"));
    previewArea->setFrameShape(QFrame::NoFrame);
    previewArea->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The scroll area does not resize the preview. The preview keeps the canvas's size, and scroll
    // bars appear when it is larger than the area.
    previewArea->setWidgetResizable(false);
    // The canvas on a silver ground, hidden until the first render.
    preview_ = new PicturePreview;
    preview_->setObjectName(QStringLiteral("preview"));
    QPalette silver = preview_->palette();
    silver.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    preview_->setPalette(silver);
    preview_->setAutoFillBackground(true);
    previewArea->setWidget(preview_);
    preview_->setVisible(false); // setWidget shows it; it stays hidden until the first render
    right->addWidget(previewArea, 1);
    // Clicks on the preview reach pipettePressed, which ignores them unless the pipette button is
    // down.
    connect(preview_, &PicturePreview::pressed, this, &GifManagerPage::pipettePressed);

    // The sequence dialog is made once and kept as a child of the page.
    sequenceDialog_ = new AddSequenceDialog(ctx_, this);

    // The workspace's note follows the list: after each command, and after each change of
    // a field made outside one.
    // The frame files written behind the list are complete when a command ends.
    connect(&ctx_.commands, &CommandGuard::commandFinished, this, [this] { model_.store().flush(); });
    connect(&ctx_.commands, &CommandGuard::commandFinished, this, &GifManagerPage::recordList);
    // These connections come after the ones that update the model, so recordList sees the new
    // value when it writes the note.
    for (QSpinBox* s : {canvasWidth_, canvasHeight_, offsetX_, offsetY_})
        connect(s, &QSpinBox::valueChanged, this, &GifManagerPage::recordList);
    connect(delayField_, &QLineEdit::textChanged, this, &GifManagerPage::recordList);
    connect(stretchCheck_, &QCheckBox::toggled, this, &GifManagerPage::recordList);
    connect(backgroundSwatch_, &ColorSwatch::colorChanged, this, &GifManagerPage::recordList);
    connect(backgroundSwatch_, &ColorSwatch::colorChanged, this, [this] {
        CanvasParams c = model_.canvas();
        c.background = backgroundSwatch_->color();
        model_.setCanvas(c);
    });

    // The list and the fields follow the animation, whoever changed it (commands, undo).
    connect(&model_, &AnimationModel::listChanged, this, [this] {
        syncLabels();
        scheduleRecord();
    });
    connect(&model_, &AnimationModel::entryChanged, this, [this] {
        syncLabels();
        scheduleRecord();
    });
    connect(&model_, &AnimationModel::canvasChanged, this, [this] {
        syncCanvasFields();
        scheduleRecord();
    });
    // The field is rewritten only when its parsed value differs from the model's delay, so text
    // being typed that already means that delay stays as typed. The blocker keeps this write from
    // recording another undo step.
    connect(&model_, &AnimationModel::delayChanged, this, [this] {
        if (ParseDelayText(delayField_->text()) != model_.delayMs()) {
            const QSignalBlocker b(delayField_);
            delayField_->setText(QString::number(model_.delayMs()));
        }
        scheduleRecord();
    });
}

GifManagerPage::~GifManagerPage() = default;

// Each button's object name, tooltip and icon come from this table, and buttons_ is indexed by the
// Button id.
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
        {AddSequenceButton, "AddSequenceButton", "Add an image sequence", QStyle::SP_FileDialogListView},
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
        // The save-images button is created here but laid out later by the constructor, beside the
        // format list.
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
    connect(buttons_[SaveImagesButton], &QToolButton::clicked, this, &GifManagerPage::saveImages);
}

// The buttons follow the list's size and selection. With 3 frames and row 2 selected, Move up is
// enabled and Move down is not (2 < 2 fails). AVI export needs at least 2 frames, and the add and
// import buttons are always enabled.
void GifManagerPage::enablingTick() {
    const int count = model_.count();
    const int sel = selectedIndex();
    const bool selected = count > 0 && sel >= 0;
    buttons_[LoadCapturedButton]->setEnabled(ctx_.strip.count() > 0);
    for (Button b : {SaveGifButton, SaveImagesButton, RemoveAllButton}) buttons_[b]->setEnabled(count > 0);
    for (Button b : {DuplicateButton, PasteButton, RemoveCurrentButton}) buttons_[b]->setEnabled(selected);
    buttons_[MoveUpButton]->setEnabled(selected && sel > 0);
    buttons_[MoveDownButton]->setEnabled(selected && sel < count - 1);
    buttons_[AviExportButton]->setEnabled(count >= 2);
    for (Button b : {ImportGifButton, AddImageButton, AddSequenceButton, AddEmptyButton}) buttons_[b]->setEnabled(true);
    optimizeControls_->refreshIfChanged();
}

// The current row counts only if it is also selected. After a Ctrl-click deselects it, the result
// is -1 even though the list still has a current row.
int GifManagerPage::selectedIndex() const {
    const int row = frameList_->currentRow();
    if (row < 0 || !frameList_->item(row) || !frameList_->item(row)->isSelected()) return -1;
    return row;
}

// ClearAndSelect leaves only row p selected. selecting_ keeps the selection signal from rendering,
// so the caller renders when it needs to (restoreAnimation does).
void GifManagerPage::selectRow(int p) {
    selecting_ = true;
    frameList_->setCurrentRow(p, QItemSelectionModel::ClearAndSelect);
    selecting_ = false;
}

// Label rows past the model's count are left out. The rows are sorted because the selection model
// lists them in the order they were selected.
std::vector<int> GifManagerPage::selectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& i : frameList_->selectionModel()->selectedRows())
        if (i.row() < model_.count()) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Rows that no longer exist are skipped. The current index moves to the first row without changing
// the selection, so selectedIndex reports it once the selection is set. The frame is rendered
// once, at the end.
void GifManagerPage::selectRows(const std::vector<int>& rows) {
    selecting_ = true;
    frameList_->clearSelection();
    QItemSelection selection;
    for (int r : rows)
        if (QListWidgetItem* item = frameList_->item(r)) {
            const QModelIndex i = frameList_->indexFromItem(item);
            selection.select(i, i);
        }
    if (!rows.empty() && frameList_->item(rows.front()))
        frameList_->selectionModel()->setCurrentIndex(frameList_->indexFromItem(frameList_->item(rows.front())),
                                                      QItemSelectionModel::NoUpdate);
    frameList_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    selecting_ = false;
    renderSelected();
}

// The plan is applied as one undo step. An emptied list blanks the preview; otherwise the plan's
// chosen rows become the selection.
void GifManagerPage::applyPlan(const QString& text, const FramePlan& plan) {
    changeAnimation(text, [&] { model_.applyPlan(plan); });
    if (model_.empty()) {
        showEmptyPreview();
        return;
    }
    selectRows(plan.selected);
}

// The target is clamped to [0, count]: with 4 frames, -3 becomes 0 and 10 becomes 4, the end of
// the list. The move is refused while a command or job is running.
void GifManagerPage::moveSelectedTo(int before) {
    if (busy() || model_.empty()) return;
    const std::vector<int> rows = selectedRows();
    if (rows.empty()) return;
    ctx_.commands.run(BusyCursor::None, [&](CommandScope&) {
        const int n = int(rows.size());
        applyPlan(n == 1 ? tr("Move 1 frame") : tr("Move %1 frames").arg(n),
                  PlanMove(model_.delays(), {rows.begin(), rows.end()}, std::clamp(before, 0, model_.count())));
    });
}

// This arrives through a queued call from the delay editor. If a command or job is running by
// then, the edit is not applied. The selection is saved before the change and restored after the
// list is rebuilt.
void GifManagerPage::setDelayOf(const std::vector<int>& rows, int delayMs) {
    if (busy() || model_.empty()) return;
    ctx_.commands.run(BusyCursor::None, [&](CommandScope&) {
        const std::vector<int> chosen = SelectedPositions({rows.begin(), rows.end()}, model_.count());
        const std::vector<int> keep = selectedRows();
        const int n = int(chosen.size());
        changeAnimation(n == 1 ? tr("Set the delay of 1 frame") : tr("Set the delay of %1 frames").arg(n),
                        [&] { model_.applyPlan(PlanSetDelay(model_.delays(), chosen, delayMs)); });
        selectRows(keep);
    });
}

// Items are reused: surplus ones are removed from the end, missing ones are appended as editable
// and draggable, and text or data is set only where it differs. Rows past the model's count get an
// empty delay, so they show no delay line, no thumbnail and no editor.
void GifManagerPage::syncLabels() {
    selecting_ = true;
    const QStringList& labels = model_.labels();
    const int want = int(labels.size());
    while (frameList_->count() > want) delete frameList_->takeItem(frameList_->count() - 1);
    for (int i = 0; i < want; ++i) {
        if (i >= frameList_->count()) {
            frameList_->addItem(labels[i]);
            frameList_->item(i)->setFlags(frameList_->item(i)->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled);
        }
        QListWidgetItem* item = frameList_->item(i);
        if (item->text() != labels[i]) item->setText(labels[i]);
        const QVariant delay = i < model_.count() ? QVariant(model_.at(i).delayMs) : QVariant();
        if (item->data(kDelayRole) != delay) {
            item->setData(kDelayRole, delay);
            item->setData(Qt::AccessibleTextRole,
                          delay.isValid() ? tr("%1, %2 ms").arg(labels[i]).arg(delay.toInt()) : labels[i]);
        }
    }
    selecting_ = false;
}

// The blockers keep these writes from flowing back into the model or the note through the fields'
// own signals. The swatch is written only when its colour differs.
void GifManagerPage::syncCanvasFields() {
    const CanvasParams& c = model_.canvas();
    {
        const QSignalBlocker bw(canvasWidth_), bh(canvasHeight_);
        canvasWidth_->setValue(c.width);
        canvasHeight_->setValue(c.height);
    }
    {
        const QSignalBlocker bs(stretchCheck_);
        stretchCheck_->setChecked(c.stretch);
    }
    if (backgroundSwatch_->color() != c.background) {
        const QSignalBlocker bc(backgroundSwatch_);
        backgroundSwatch_->setColor(c.background);
    }
}

CanvasParams GifManagerPage::canvasParams() const { return model_.canvas(); }

void GifManagerPage::setGlobalSize(int width, int height) { model_.setCanvasSize(width, height); }

// The canvas parameters are used with the caller's stretch choice. When the entry's picture is
// unavailable, the result is false and the canvas is left untouched.
bool GifManagerPage::composeEntryOnCanvas(int i, Raster& canvas, bool stretch) const {
    CanvasParams p = canvasParams();
    p.stretch = stretch;
    const std::shared_ptr<const Raster> picture = model_.picture(i);
    if (!picture) return false;
    const AnimationEntry& e = model_.at(i);
    ComposePicture(*picture, e.offX, e.offY, p, canvas);
    return true;
}

bool GifManagerPage::busy() const { return ctx_.commands.busy() || ctx_.jobs.busy(); }

// The snapshots are compared field by field, and frames by reference rather than by pixels. A
// change that altered nothing pushes no undo step.
void GifManagerPage::recordChange(const QString& text, const AnimationSnapshot& before, int mergeId) {
    const AnimationSnapshot after = model_.snapshot();
    auto same = [](const AnimationSnapshot& a, const AnimationSnapshot& b) {
        if (a.entries.size() != b.entries.size() || a.labels != b.labels || a.delayMs != b.delayMs ||
            a.canvas.width != b.canvas.width || a.canvas.height != b.canvas.height ||
            a.canvas.background != b.canvas.background || a.canvas.stretch != b.canvas.stretch)
            return false;
        for (std::size_t i = 0; i < a.entries.size(); ++i) {
            const AnimationEntry &x = a.entries[i], &y = b.entries[i];
            if (x.frame != y.frame || x.offX != y.offX || x.offY != y.offY || x.delayMs != y.delayMs) return false;
        }
        return true;
    };
    if (same(before, after)) return;
    ctx_.undo.push(new AnimationChange(model_, text, before, after, mergeId));
}

// If the change throws, whatever it did change before the throw is still recorded, so it can be
// undone. The exception then propagates to the caller.
void GifManagerPage::changeAnimation(const QString& text, const std::function<void()>& change) {
    const AnimationSnapshot before = model_.snapshot();
    try {
        change();
    } catch (...) {
        recordChange(text, before);
        throw;
    }
    recordChange(text, before);
}

// Only one recordList is queued at a time; further calls before it runs are folded into it.
void GifManagerPage::scheduleRecord() {
    if (recordScheduled_) return;
    recordScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        recordScheduled_ = false;
        recordList();
    });
}

void GifManagerPage::onFrameSelected() { renderSelected(); }

// With no selection, or with the picture unavailable, the preview keeps its last picture. The
// frame is composed with the fields' values, and the window is asked to grow to the canvas plus
// the fixed margins.
void GifManagerPage::renderSelected() {
    const int p = selectedIndex();
    if (model_.empty() || p < 0 || p >= model_.count()) return;
    const AnimationEntry& e = model_.at(p);
    const std::shared_ptr<const Raster> picture = e.frame->picture();
    if (!picture) return;
    frameWidth_->setText(QString::number(picture->width()));
    frameHeight_->setText(QString::number(picture->height()));
    {
        // The fields clamp; a value they change is stored back into the entry.
        const QSignalBlocker bx(offsetX_), by(offsetY_);
        offsetX_->setValue(e.offX);
        offsetY_->setValue(e.offY);
        // An entry whose offset lies outside ±kMaxOffset is clamped by the fields, and the clamped
        // values are written back, so the model matches what the preview shows.
        if (offsetX_->value() != e.offX || offsetY_->value() != e.offY)
            model_.setOffset(p, offsetX_->value(), offsetY_->value());
    }
    const CanvasParams params = canvasParams();
    preview_->setVisible(true);
    ComposePicture(*picture, offsetX_->value(), offsetY_->value(), params, preview_->picture());
    preview_->pictureChanged();
    ctx_.window.growWindow(params.width + kWindowExtraWidth, params.height + kWindowExtraHeight);
}

// The selected entry's offset changes only in the coordinate whose field moved, and the frame is
// redrawn.
void GifManagerPage::offsetChanged(bool x) {
    const int p = selectedIndex();
    if (p < 0 || p >= model_.count()) return;
    if (x)
        model_.setOffX(p, offsetX_->value());
    else
        model_.setOffY(p, offsetY_->value());
    renderSelected();
}

void GifManagerPage::editBackground() {
    // A cancelled colour choice leaves the swatch as it was. A chosen colour goes through the
    // swatch's colorChanged signal into the model and the note.
    if (const std::optional<Rgb> c = ctx_.prompts.chooseColor(backgroundSwatch_->color())) backgroundSwatch_->setColor(*c);
}

void GifManagerPage::pipettePressed(int x, int y) {
    if (!pipette_->isChecked()) return;
    const Raster& pic = preview_->picture();
    // A click outside the picture picks no colour, but the pipette is still released.
    if (x >= 0 && y >= 0 && x < pic.width() && y < pic.height()) backgroundSwatch_->setColor(pic.pixelColor(x, y));
    pipette_->setChecked(false); // restores the default cursor
}

AnimationManifest GifManagerPage::manifest() const {
    AnimationManifest m{model_.frameEntries(), canvasParams(), model_.delayMs(), {}};
    // Per-entry delays are written only when they carry information: either the delays differ from
    // each other, or they are all equal but differ from the global delay (all frames at 100 ms
    // with a global 500 ms).
    if (!model_.uniformDelay() || (!model_.empty() && model_.at(0).delayMs != model_.delayMs())) m.entryDelays = model_.delays();
    return m;
}

void GifManagerPage::recordList() {
    // An empty list deletes the note instead of writing it. Unchanged text is not written again.
    const std::string text = model_.empty() ? std::string() : WriteAnimationManifest(manifest());
    if (text == recordedList_) return;
    try {
        if (text.empty())
            ctx_.workspace.DeleteNote(kAnimationNoteName);
        else
            ctx_.workspace.WriteNote(kAnimationNoteName, text);
        // The recorded text is updated only after the write succeeds, so a failed write is retried
        // at the next change.
        recordedList_ = text;
    } catch (const KelvoraError&) {
        // A full disk: the note stays as it was and is tried again at the next change.
    }
}

bool GifManagerPage::hasUnsavedAnimation() const {
    // An empty list never counts as unsaved. Otherwise the current manifest text is compared with
    // savedList_.
    return !model_.empty() && WriteAnimationManifest(manifest()) != savedList_;
}

// Frames are taken back from the store by number, and a number it cannot adopt is skipped. Each
// delay is still read from the manifest position, and -1 is passed when the manifest has no
// per-entry delays. The note is then rewritten to match what was actually restored.
void GifManagerPage::restoreAnimation(const AnimationManifest& m) {
    model_.clear();
    model_.setDelay(m.delayMs);
    for (std::size_t i = 0; i < m.entries.size(); ++i) {
        const FrameEntry& e = m.entries[i];
        if (FrameRef frame = model_.store().adopt(e.number))
            model_.append(std::move(frame), e.offX, e.offY, i < m.entryDelays.size() ? m.entryDelays[i] : -1);
    }
    model_.setCanvas(m.canvas);
    if (!model_.empty()) {
        selectRow(0);
        renderSelected();
    }
    recordList();
}

void GifManagerPage::showEmptyPreview() {
    // The preview stays visible but is given a zero-size picture, so nothing of the last frame
    // remains on it.
    preview_->picture().setSize(0, 0);
    preview_->pictureChanged();
}

} // namespace kv
