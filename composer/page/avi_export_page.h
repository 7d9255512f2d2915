// The "AVI export" page: a folder tree and the folder's picture files, the frame size,
// background and delay of the clip, information on the clicked file and its preview;
// "Save" writes every listed file, in the list's order, as one AVI clip.
#pragma once
#include "core/raster.h"
#include "shell/app_context.h"
#include "composer/page/picture_preview.h"
#include "shell/page.h"

#include <QWidget>

class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QToolButton;
class QTreeView;

namespace kv {

class ColorSwatch;

// The preview of the clicked file at 100 %, on the window's background.

class AviExportPage : public Page {
    Q_OBJECT
public:
    AviExportPage(AppContext& context, QWidget* parent = nullptr);
    void pageActivated() override;

    // The folder the file list shows (its absolute path); setting it moves the tree too.
    QString folder() const { return folder_; }
    void setFolder(const QString& folder);
    // The file list's mask ("*.a;*.b").
    QString mask() const { return mask_; }
    void setMask(const QString& mask);
    // The files the list shows, in its order (what Save writes).
    QStringList listedFiles() const;

    // The click on row `row` of the file list: preview, frame size and the two labels.
    void showFile(int row);
    // "Save": every listed file as one AVI clip.
    void save();

    QTreeView* folderTree() const { return folderTree_; }
    QListWidget* fileList() const { return fileList_; }
    QComboBox* filterList() const { return filterList_; }
    QSpinBox* frameWidth() const { return frameWidth_; }
    QSpinBox* frameHeight() const { return frameHeight_; }
    ColorSwatch* backgroundSwatch() const { return backgroundSwatch_; }
    QToolButton* pipetteButton() const { return pipette_; }
    QLineEdit* delayField() const { return delayField_; }
    QPushButton* saveButton() const { return saveButton_; }
    QLabel* fileNameLabel() const { return fileName_; }
    QLabel* imageSizeLabel() const { return imageSize_; }
    PicturePreview* preview() const { return preview_; }

private:
    void refreshFiles();
    void showFolderInTree();
    void editBackground();
    void pipettePressed(int x, int y);

    AppContext& ctx_;
    QString folder_;
    QString mask_;
    QFileSystemModel* folders_ = nullptr;
    QTreeView* folderTree_ = nullptr;
    QListWidget* fileList_ = nullptr;
    QComboBox* filterList_ = nullptr;
    QSpinBox* frameWidth_ = nullptr;
    QSpinBox* frameHeight_ = nullptr;
    ColorSwatch* backgroundSwatch_ = nullptr;
    QToolButton* pipette_ = nullptr;
    QLineEdit* delayField_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QLabel* fileName_ = nullptr;
    QLabel* imageSize_ = nullptr;
    QScrollArea* previewArea_ = nullptr;
    PicturePreview* preview_ = nullptr;
};

} // namespace kv
