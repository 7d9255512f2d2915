// AddSequenceDialog: the folder tree, file list and filters of the sequence dialog, its preview
// and the sequence list with its add and remove buttons.
#include "composer/page/add_sequence_dialog.h"

#include "shell/command_guard.h"
#include "editing/resample.h"
#include "formats/format_registry.h"
#include "formats/picture_loader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <cmath>

namespace kv {

// Builds a fixed-size grid in three columns: folder tree, filter and file list on the left, add
// and remove in the middle, preview, antialiasing, sequence list and OK/Cancel on the right. Every
// widget is created before the timer's first tick and before setFolder, because both read the
// lists and the filter.
AddSequenceDialog::AddSequenceDialog(AppContext& context, QWidget* parent) : QDialog(parent), ctx_(context) {
    setObjectName(QStringLiteral("addSequenceDialog"));
    setWindowTitle(tr("Add an image sequence"));
    setFixedSize(446, 437);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    setPalette(pal);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(3);

    // Left: folder tree, filter list, file list.
    folderModel_ = new QFileSystemModel(this);
    // The tree lists only folders and drives; the files of the chosen folder go to the file list
    // through fillFileList.
    folderModel_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    folderModel_->setRootPath(QDir::rootPath());
    folders_ = new QTreeView(this);
    folders_->setAccessibleName(tr("Folders"));
    folders_->setModel(folderModel_);
    // Only the name column is left visible.
    for (int c = 1; c < folderModel_->columnCount(); ++c) folders_->hideColumn(c);
    folders_->header()->hide();
    folders_->setFixedSize(200, 128 + 24);
    connect(folders_, &QTreeView::clicked, this,
            [this](const QModelIndex& i) { setFolder(folderModel_->filePath(i)); });
    grid->addWidget(folders_, 0, 0, 2, 1);

    filter_ = new QComboBox(this);
    filter_->setFixedWidth(200);
    // The filter string alternates label and mask, split on '|'; each pair becomes one item whose
    // data is its mask, so "A|*.png;*.jpg|B|*.bmp" gives two items. The i + 1 < size test drops an
    // unpaired trailing label.
    const QStringList parts =
        QString::fromStdString(OpenPictureFilter(FilterLabels::Extensions, true)).split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2) filter_->addItem(parts[i], parts[i + 1]);
    connect(filter_, &QComboBox::currentIndexChanged, this, [this](int) { fillFileList(); });
    grid->addWidget(filter_, 2, 0);

    fileList_ = new QListWidget(this);
    fileList_->setAccessibleName(tr("Pictures in the folder"));
    fileList_->setObjectName(QStringLiteral("fileList"));
    fileList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    fileList_->setFixedSize(200, 177);
    // Only a mouse click on an item refreshes the preview.
    connect(fileList_, &QListWidget::itemClicked, this, [this](QListWidgetItem*) { showPreview(); });
    grid->addWidget(fileList_, 3, 0, 2, 1);

    // Middle: add and remove.
    auto* middle = new QVBoxLayout;
    add_ = new QToolButton(this);
    add_->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    add_->setToolTip(tr("add to list"));
    remove_ = new QToolButton(this);
    remove_->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
    remove_->setToolTip(tr("remove selected item (items) from list"));
    middle->addStretch(1);
    middle->addWidget(add_);
    middle->addWidget(remove_);
    middle->addStretch(1);
    grid->addLayout(middle, 3, 1);
    connect(add_, &QToolButton::clicked, this, &AddSequenceDialog::add);
    connect(remove_, &QToolButton::clicked, this, &AddSequenceDialog::remove);

    // Right: preview, "Antialiasing", the sequence list, OK and Cancel.
    previewLabel_ = new QLabel(this);
    previewLabel_->setFixedSize(kPreviewWidth, kPreviewHeight);
    previewLabel_->setAlignment(Qt::AlignCenter);
    previewLabel_->setAutoFillBackground(true);
    // The preview shares the dialog's grey background.
    previewLabel_->setPalette(pal);
    grid->addWidget(previewLabel_, 0, 2);
    antialiasing_ = new QCheckBox(tr("Antialiasing"), this);
    connect(antialiasing_, &QCheckBox::toggled, this, [this](bool) { showPreview(); });
    grid->addWidget(antialiasing_, 1, 2);
    sequenceList_ = new QListWidget(this);
    sequenceList_->setAccessibleName(tr("Image sequence"));
    sequenceList_->setObjectName(QStringLiteral("sequenceList"));
    sequenceList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    sequenceList_->setFixedSize(201, 177);
    grid->addWidget(sequenceList_, 2, 2, 2, 1);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(box, 4, 2, Qt::AlignRight | Qt::AlignBottom);

    // Add and remove are enabled by polling the selections every 500 ms; the direct call below
    // sets their state before the first timeout.
    timer_.setInterval(500);
    connect(&timer_, &QTimer::timeout, this, &AddSequenceDialog::enablingTick);
    timer_.start();
    enablingTick();
    setFolder(QDir::homePath());
    // Centres the dialog in the screen's available area.
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

void AddSequenceDialog::setFolder(const QString& folder) {
    folder_ = folder;
    if (folders_ && folderModel_) folders_->setCurrentIndex(folderModel_->index(folder));
    fillFileList();
}

void AddSequenceDialog::fillFileList() {
    fileList_->clear();
    // With no current filter item (index -1), every picture mask is used; masks are split on ';'
    // and empty pieces are skipped.
    const QString mask = filter_->currentIndex() >= 0 ? filter_->currentData().toString()
                                                      : QString::fromStdString(AllPicturesMask());
    QStringList patterns = mask.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QDir dir(folder_);
    dir.setNameFilters(patterns);
    // Hidden files are listed too, sorted by name without regard to case, and this order is the
    // order add() appends in.
    dir.setFilter(QDir::Files | QDir::Hidden);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    fileList_->addItems(dir.entryList());
}

void AddSequenceDialog::add() {
    // Trailing slashes are stripped except for the root itself: "/pics//" becomes "/pics" and the
    // prefix "/pics/", while "/" stays "/" and gives "/a.png".
    QString folder = folder_;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    const QString prefix = folder == QLatin1String("/") ? folder : folder + QLatin1Char('/');
    // Selected files are appended in list order; a path already in the sequence is added again.
    for (int i = 0; i < fileList_->count(); ++i)
        if (fileList_->item(i)->isSelected()) sequenceList_->addItem(prefix + fileList_->item(i)->text());
}

void AddSequenceDialog::remove() {
    // Walking backwards keeps the rows still to visit in place while rows are taken; takeItem
    // gives up the item, so it is deleted here.
    for (int i = sequenceList_->count() - 1; i >= 0; --i)
        if (sequenceList_->item(i)->isSelected()) delete sequenceList_->takeItem(i);
}

QStringList AddSequenceDialog::sequence() const {
    QStringList out;
    for (int i = 0; i < sequenceList_->count(); ++i) out << sequenceList_->item(i)->text();
    return out;
}

void AddSequenceDialog::clearSequence() { sequenceList_->clear(); }

void AddSequenceDialog::clearPreview() {
    preview_ = Raster();
    fitted_ = false;
    updatePreviewLabel();
}

void AddSequenceDialog::enablingTick() {
    add_->setEnabled(!fileList_->selectedItems().isEmpty());
    remove_->setEnabled(!sequenceList_->selectedItems().isEmpty());
}

// Previews the last selected row, or row 0 when nothing is selected. An empty list or a missing
// file returns early and leaves the old preview shown.
void AddSequenceDialog::showPreview() {
    if (fileList_->count() == 0) return;
    int p = 0;
    for (int i = fileList_->count() - 1; i >= 0; --i)
        if (fileList_->item(i)->isSelected()) {
            p = i;
            break;
        }
    QString path = folder_;
    // Unlike add(), this only appends a slash when the folder lacks one.
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    path += fileList_->item(p)->text();
    if (!QFileInfo::exists(path)) return;
    clearPreview();
    ctx_.commands.run(BusyCursor::None, [&](CommandScope&) {
        PictureLoader io;
        Raster picture;
        io.loadFromFile(path.toStdString(), picture);
        // Fits pictures wider than 200 or taller than 151. For 400 x 151, s = min(0.5, 1.0) = 0.5,
        // so the result is 200 x 76, since 75.5 rounds up.
        if (picture.width() > kPreviewWidth || picture.height() >= kPreviewHeight + 1) {
            // Fitting: scaled down into the preview, keeping the aspect ratio.
            const double s = std::min(double(kPreviewWidth) / picture.width(), double(kPreviewHeight) / picture.height());
            // The max keeps a very thin picture at least one pixel in each direction.
            const int w = std::max(1, int(std::lround(picture.width() * s)));
            const int h = std::max(1, int(std::lround(picture.height() * s)));
            // With antialiasing the triangle filter is used, otherwise none; toggling the box
            // reruns showPreview.
            Resample(picture, w, h, antialiasing_->isChecked() ? ResampleFilter::Triangle : ResampleFilter::None);
            fitted_ = true;
        }
        preview_ = std::move(picture);
    });
    updatePreviewLabel();
}

void AddSequenceDialog::updatePreviewLabel() {
    // Only a Bgr24 raster is shown; any other format clears the label, while preview_ still holds
    // the picture.
    if (preview_.empty() || preview_.pixelFormat() != PixelFormat::Bgr24) {
        previewLabel_->clear();
        return;
    }
    // The QImage wraps the raster's memory with its row stride; copy() detaches it, so the pixmap
    // does not depend on preview_'s buffer.
    const QImage image(preview_.bits(), preview_.width(), preview_.height(), qsizetype(preview_.rowStride()),
                       QImage::Format_BGR888);
    previewLabel_->setPixmap(QPixmap::fromImage(image.copy()));
}

} // namespace kv
