// AddSequenceDialog, "Add an image sequence": a folder tree and a file list with a filter list,
// a preview, and the ordered sequence of files that the GIF page appends on OK.
#pragma once
#include "shell/app_context.h"
#include "core/raster.h"

#include <QDialog>
#include <QTimer>

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QListWidget;
class QToolButton;
class QTreeView;

namespace kv {

class AddSequenceDialog : public QDialog {
    Q_OBJECT
public:
    explicit AddSequenceDialog(AppContext& context, QWidget* parent = nullptr);

    // The folder the file list shows; the list follows the current filter.
    void setFolder(const QString& folder);
    QString folder() const { return folder_; }
    QListWidget* fileList() const { return fileList_; }
    QListWidget* sequenceList() const { return sequenceList_; }
    QComboBox* filterList() const { return filter_; }
    QCheckBox* antialiasing() const { return antialiasing_; }
    QToolButton* addButton() const { return add_; }
    QToolButton* removeButton() const { return remove_; }
    // What the preview shows and whether it was fitted into it.
    const Raster& previewPicture() const { return preview_; }
    bool previewFitted() const { return fitted_; }

    QStringList sequence() const;
    void clearSequence();
    void clearPreview();

    void add();
    void remove();
    void showPreview();
    // The 500 ms timer: add needs a selected file, remove a selected sequence row.
    void enablingTick();

    static constexpr int kPreviewWidth = 200;
    static constexpr int kPreviewHeight = 151;

private:
    void fillFileList();
    void updatePreviewLabel();

    AppContext& ctx_;
    QString folder_;
    QTreeView* folders_ = nullptr;
    QFileSystemModel* folderModel_ = nullptr;
    QComboBox* filter_ = nullptr;
    QListWidget* fileList_ = nullptr;
    QLabel* previewLabel_ = nullptr;
    QCheckBox* antialiasing_ = nullptr;
    QListWidget* sequenceList_ = nullptr;
    QToolButton *add_ = nullptr, *remove_ = nullptr;
    QTimer timer_;
    Raster preview_;
    bool fitted_ = false;
};

} // namespace kv
