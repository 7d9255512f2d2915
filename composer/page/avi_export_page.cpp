// The "AVI export" page: browsing, preview and information, and its Save command.
#include "composer/page/avi_export_page.h"

#include "composer/avi_export.h"
#include "composer/gif_save.h"
#include "composer/page/avi_export_command.h"
#include "composer/page/compressor_dialog.h"
#include "composer/page/gif_manager_page.h"
#include "composer/page/pipette_cursor.h"
#include "formats/format_registry.h"
#include "formats/picture_loader.h"
#include "shell/command_guard.h"
#include "shell/job_runner.h"
#include "shell/session_state.h"
#include "shell/user_prompts.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace kv {

namespace {

// The largest frame side the spin boxes accept; also the cap when a previewed picture grows the
// frame size.
constexpr int kMaxFrameSize = 10000;
// Both frame sides start at this value.
constexpr int kDefaultFrameSize = 100;


// Joins a folder and a file name: "/home/u" becomes "/home/u/", while "/" and "/tmp/" stay as they
// are.
QString WithSlash(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

// ---- AviExportPage ----

AviExportPage::AviExportPage(AppContext& context, QWidget* parent) : Page(parent), ctx_(context) {
    // The list starts with every picture type. The filter's items are added before its signal is
    // connected, so the first filter's mask is not applied until the user picks one.
    mask_ = QString::fromStdString(AllPicturesMask());
    // The compressor choice is this page's dialog when the real prompts are in use.
    if (auto* qt = dynamic_cast<QtUserPrompts*>(&ctx_.prompts)) qt->setCompressorDialog(&ChooseCompressorWithDialog);

    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(2, 2, 2, 2);
    h->setSpacing(4);

    // The browser: folders above, the filter and the files below.
    auto* browser = new QSplitter(Qt::Vertical, this);
    browser->setFixedWidth(220);
    folders_ = new QFileSystemModel(this);
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    // The model reads from the file system root and the tree starts there, so any absolute folder
    // can be found in it.
    folders_->setRootPath(QStringLiteral("/"));
    folderTree_ = new QTreeView(browser);
    folderTree_->setObjectName(QStringLiteral("folderTree"));
    folderTree_->setAccessibleName(tr("Folders"));
    folderTree_->setModel(folders_);
    folderTree_->setRootIndex(folders_->index(QStringLiteral("/")));
    // Only the name column stays visible; the other columns of the file system model are hidden.
    for (int c = 1; c < folders_->columnCount(); ++c) folderTree_->hideColumn(c);
    folderTree_->header()->hide();
    // The model reads folders in the background: the current folder is shown once its
    // parents have been read.
    connect(folders_, &QFileSystemModel::directoryLoaded, this, [this](const QString&) { showFolderInTree(); });
    connect(folderTree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // A folder picked in the tree becomes the list's folder. Moves made by code are
                // blocked in showFolderInTree, so this handler does not loop back.
                if (current.isValid()) setFolder(folders_->filePath(current));
            });
    auto* files = new QWidget(browser);
    auto* fv = new QVBoxLayout(files);
    fv->setContentsMargins(0, 0, 0, 0);
    fileList_ = new QListWidget(files);
    fileList_->setObjectName(QStringLiteral("fileList"));
    fileList_->setAccessibleName(tr("Pictures in the folder"));
    fileList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(fileList_, &QListWidget::currentRowChanged, this, [this](int row) {
        // A negative row, as when the list is emptied, previews nothing.
        if (row >= 0) showFile(row);
    });
    filterList_ = new QComboBox(files);
    filterList_->setObjectName(QStringLiteral("filterList"));
    const QStringList parts =
        QString::fromStdString(OpenPictureFilter(FilterLabels::Extensions, false)).split(QLatin1Char('|'));
    // The filter text alternates label and mask, split on '|': "A|*.a|B|*.b" gives two items whose
    // data is the mask. An odd last part is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) filterList_->addItem(parts[i], parts[i + 1]);
    connect(filterList_, &QComboBox::currentIndexChanged, this,
            [this](int i) { setMask(filterList_->itemData(i).toString()); });
    fv->addWidget(fileList_, 1);
    fv->addWidget(filterList_);
    browser->addWidget(folderTree_);
    browser->addWidget(files);
    h->addWidget(browser);

    auto* right = new QVBoxLayout;
    h->addLayout(right, 1);
    auto* sizeRow = new QHBoxLayout;
    right->addLayout(sizeRow);
    auto* params = new QHBoxLayout;
    right->addLayout(params);
    frameWidth_ = new QSpinBox(this);
    frameWidth_->setObjectName(QStringLiteral("frameWidth"));
    frameWidth_->setToolTip(tr("Frame width"));
    frameHeight_ = new QSpinBox(this);
    frameHeight_->setObjectName(QStringLiteral("frameHeight"));
    frameHeight_->setToolTip(tr("Frame height"));
    for (QSpinBox* s : {frameWidth_, frameHeight_}) {
        s->setRange(0, kMaxFrameSize);
        s->setValue(kDefaultFrameSize);
        s->setMinimumWidth(70);
    }
    sizeRow->addWidget(new QLabel(tr("Width"), this));
    sizeRow->addWidget(frameWidth_);
    sizeRow->addWidget(new QLabel(tr("Height"), this));
    sizeRow->addWidget(frameHeight_);
    sizeRow->addStretch(1);
    backgroundSwatch_ = new ColorSwatch(this);
    backgroundSwatch_->setObjectName(QStringLiteral("aviBackgroundSwatch"));
    connect(backgroundSwatch_, &ColorSwatch::doubleClicked, this, &AviExportPage::editBackground);
    params->addWidget(backgroundSwatch_);
    pipette_ = new QToolButton(this);
    pipette_->setObjectName(QStringLiteral("aviPipetteButton"));
    pipette_->setCheckable(true);
    pipette_->setIcon(QIcon(PipetteCursor().pixmap()));
    pipette_->setToolTip(tr("Pick the background colour from the preview"));
    params->addWidget(pipette_);
    // The field shows 500 at first, but its handler is connected afterwards. The session's delay
    // therefore keeps its stored value until the text is edited.
    delayField_ = new QLineEdit(QStringLiteral("500"), this);
    delayField_->setObjectName(QStringLiteral("aviDelayField"));
    delayField_->setToolTip(tr("frame delay: 40...1000ms"));
    delayField_->setFixedWidth(50);
    // Save reads the delay from the session state, not from the field; the text is parsed again on
    // every change.
    connect(delayField_, &QLineEdit::textChanged, this,
            [this](const QString& t) { ctx_.state.aviPageDelay = ParseDelayText(t); });
    params->addWidget(delayField_);
    params->addWidget(new QLabel(tr("ms"), this));
    saveButton_ = new QPushButton(tr("Save"), this);
    saveButton_->setObjectName(QStringLiteral("aviSaveButton"));
    connect(saveButton_, &QPushButton::clicked, this, &AviExportPage::save);
    // One job at a time: Save waits for the running one to end.
    connect(&ctx_.jobs, &JobRunner::busyChanged, saveButton_, [b = saveButton_](bool busy) { b->setEnabled(!busy); });
    params->addWidget(saveButton_);
    params->addStretch(1);

    // The two information labels start blank and visible.
    fileName_ = new QLabel(QString(), this);
    fileName_->setObjectName(QStringLiteral("fileNameLabel"));
    imageSize_ = new QLabel(QString(), this);
    imageSize_->setObjectName(QStringLiteral("imageSizeLabel"));
    right->addWidget(fileName_);
    right->addWidget(imageSize_);

    previewArea_ = new QScrollArea(this);
    previewArea_->setObjectName(QStringLiteral("aviPreviewScroll"));
    previewArea_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Not resizable: the preview keeps its picture's size and the area scrolls instead.
    previewArea_->setWidgetResizable(false);
    previewArea_->setBackgroundRole(QPalette::Window);
    // Created without a parent; setWidget makes the scroll area its owner.
    preview_ = new PicturePreview;
    preview_->setObjectName(QStringLiteral("aviPreview"));
    previewArea_->setWidget(preview_);
    right->addWidget(previewArea_, 1);
    connect(preview_, &PicturePreview::pressed, this, &AviExportPage::pipettePressed);
    // The pipette cursor shows over the preview only while the button is down.
    connect(pipette_, &QToolButton::toggled, this, [this](bool down) {
        if (down)
            preview_->setCursor(PipetteCursor());
        else
            preview_->unsetCursor();
    });

    // folder_ starts empty, so this first call passes setFolder's check and fills the list.
    setFolder(QDir::homePath());
}

void AviExportPage::setFolder(const QString& folder) {
    // A relative path is made absolute. The same folder again does nothing, so the list is not
    // rebuilt and its selection stays.
    const QString absolute = QDir(folder).absolutePath();
    if (absolute == folder_) return;
    folder_ = absolute;
    showFolderInTree();
    refreshFiles();
}

void AviExportPage::showFolderInTree() {
    // Only until the tree shows the folder: later reads must not move what the user browses.
    const QModelIndex index = folders_->index(folder_);
    // An index that is not valid yet means the model has not read the folder's parents.
    // directoryLoaded calls this again once more folders are read.
    if (!index.isValid() || folderTree_->currentIndex() == index) return;
    // Every ancestor is expanded so that the folder's row can be seen.
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent()) folderTree_->expand(p);
    // Blocked so that this move does not reach currentChanged and call setFolder back.
    const QSignalBlocker block(folderTree_->selectionModel());
    folderTree_->setCurrentIndex(index);
    folderTree_->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void AviExportPage::pageActivated() {
    showFolderInTree();
    // Scrolls to the tree's current row each time the page is shown again.
    folderTree_->scrollTo(folderTree_->currentIndex());
}

void AviExportPage::setMask(const QString& mask) {
    mask_ = mask;
    refreshFiles();
}

void AviExportPage::refreshFiles() {
    // The list's signals are blocked while it is cleared and refilled, so the rebuild previews no
    // row.
    const QSignalBlocker block(fileList_);
    fileList_->clear();
    // The mask is split on ';' into name filters with empty parts skipped: "*.png;;*.jpg" gives
    // two. Only files are listed, sorted by name regardless of case.
    const QStringList names = QDir(folder_).entryList(mask_.split(QLatin1Char(';'), Qt::SkipEmptyParts),
                                                      QDir::Files, QDir::Name | QDir::IgnoreCase);
    fileList_->addItems(names);
}

QStringList AviExportPage::listedFiles() const {
    QStringList out;
    for (int i = 0; i < fileList_->count(); ++i) out << fileList_->item(i)->text();
    return out;
}

void AviExportPage::showFile(int row) {
    if (fileList_->count() == 0 || row < 0 || row >= fileList_->count()) return;
    const QString name = fileList_->item(row)->text();
    const QString path = WithSlash(folder_) + name;
    // A file that has gone since the list was read is skipped without a message.
    if (!QFileInfo::exists(path)) return;
    ctx_.commands.run(BusyCursor::None, [&](CommandScope&) {
        // The preview is emptied before loading, so that if loading ends with an exception the
        // previous file is not left on show.
        preview_->setPicture(Raster());
        Raster picture;
        ctx_.workImage.loadFromFile(path.toStdString(), picture);
        const int w = picture.width(), hgt = picture.height();
        preview_->setPicture(std::move(picture));
        // The frame size only grows to fit what was looked at.
        if (frameWidth_->value() < w) frameWidth_->setValue(std::min(w, kMaxFrameSize));
        if (frameHeight_->value() < hgt) frameHeight_->setValue(std::min(hgt, kMaxFrameSize));
        // A negative size is shown as 0.
        const qint64 bytes = QFileInfo(path).size();
        fileName_->setText(tr("File name: ") + name);
        imageSize_->setText(tr("Image size: ") + QString::number(w) + QLatin1Char('x') + QString::number(hgt) +
                            QStringLiteral(" pixels; ") + FileSizeText(std::uint64_t(std::max<qint64>(bytes, 0))));
    });
}

void AviExportPage::save() {
    ctx_.commands.run(BusyCursor::None, [&](CommandScope&) {
        const QString folder = WithSlash(folder_);
        const int delay = ctx_.state.aviPageDelay;
        // An invalid delay warns before any save dialog is shown.
        if (!AviDelayValid(delay)) {
            ctx_.prompts.warn(AviDelayWarning());
            return;
        }
        // Every file the list shows, selected or not, in its order.
        std::vector<std::filesystem::path> files;
        for (const QString& name : listedFiles()) files.push_back((folder + name).toStdString());
        const QString target = AskAviTarget(ctx_);
        // The save dialog is shown even for an empty list; only afterwards does an empty list end
        // the command.
        if (target.isEmpty() || files.empty()) return; // an empty list writes nothing
        // Width, height and background are passed as values when Save runs, so later edits on the
        // page do not reach a running job.
        StartAviExportJob(ctx_, target,
                          std::make_shared<FolderAviFrames>(std::move(files), frameWidth_->value(),
                                                            frameHeight_->value(), backgroundSwatch_->color()),
                          delay);
    });
}

void AviExportPage::editBackground() {
    // A cancelled colour dialog keeps the current colour.
    if (const std::optional<Rgb> c = ctx_.prompts.chooseColor(backgroundSwatch_->color())) backgroundSwatch_->setColor(*c);
}

void AviExportPage::pipettePressed(int x, int y) {
    if (!pipette_->isChecked()) return;
    const Raster& pic = preview_->picture();
    // Coordinates are tested against the picture, so a click outside it picks nothing. Either way
    // the button is released.
    if (x >= 0 && y >= 0 && x < pic.width() && y < pic.height()) backgroundSwatch_->setColor(pic.pixelColor(x, y));
    pipette_->setChecked(false); // restores the default cursor
}

} // namespace kv
