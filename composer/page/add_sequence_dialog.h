// TForm22, "Add a images sequence": a folder tree and a file list with a filter list,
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

class TForm22 : public QDialog {
    Q_OBJECT
public:
    explicit TForm22(AppContext& context, QWidget* parent = nullptr);

    // The folder the file list shows; the list follows the current filter.
    void SetFolder(const QString& folder);
    QString Folder() const { return folder_; }
    QListWidget* FileList() const { return fileList_; }
    QListWidget* ListBox1() const { return listBox1_; }
    QComboBox* FilterList() const { return filter_; }
    QCheckBox* Antialiasing() const { return antialiasing_; }
    QToolButton* AddButton() const { return add_; }
    QToolButton* RemoveButton() const { return remove_; }
    // What the preview shows and whether it was fitted into it.
    const TBitmap& PreviewPicture() const { return preview_; }
    bool PreviewFitted() const { return fitted_; }

    QStringList Sequence() const;
    void ClearSequence();
    void ClearPreview();

    void AddClick();
    void RemoveClick();
    void ShowPreview();
    // The 500 ms timer: add needs a selected file, remove a selected sequence row.
    void EnablingTick();

    static constexpr int kPreviewWidth = 200;
    static constexpr int kPreviewHeight = 151;

private:
    void FillFileList();
    void UpdatePreviewLabel();

    AppContext& ctx_;
    QString folder_;
    QTreeView* folders_ = nullptr;
    QFileSystemModel* folderModel_ = nullptr;
    QComboBox* filter_ = nullptr;
    QListWidget* fileList_ = nullptr;
    QLabel* previewLabel_ = nullptr;
    QCheckBox* antialiasing_ = nullptr;
    QListWidget* listBox1_ = nullptr;
    QToolButton *add_ = nullptr, *remove_ = nullptr;
    QTimer timer_;
    TBitmap preview_;
    bool fitted_ = false;
};

} // namespace kv
