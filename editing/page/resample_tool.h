// The "Resample" tool page: target size with the aspect-ratio link, filter list, "Use".
#pragma once
#include "editing/page/tool_page.h"
#include "editing/resample.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;

namespace kv {

struct SessionState;

class ResampleTool : public ToolPage {
    Q_OBJECT
public:
    // The aspect-ratio link scales by the size of the frame last loaded into the editor,
    // read from `state`.
    explicit ResampleTool(const SessionState& state, QWidget* parent = nullptr);

    ToolPage::Operation operation(Rgb background) const override;

    int newWidth() const;
    int newHeight() const;
    // The chosen entry of the "Antialiasing filter" list.
    ResampleFilter filter() const;
    // Sets both size boxes (load into the editor and Undo).
    void setSize(int width, int height);

    QSpinBox* widthBox() const { return width_; }
    QSpinBox* heightBox() const { return height_; }
    QCheckBox* maintainAspect() const { return aspect_; }
    QComboBox* resFilter() const { return filter_; }
    QPushButton* useButton() const { return use_; }

signals:
    void useClicked();

private:
    // The aspect-ratio link: `changed` (the width or the height box) was set to `value`.
    void linkSides(QSpinBox* changed, int value);
    const SessionState& state_;
    QSpinBox *width_, *height_;
    bool linking_ = false; // the link is setting the other box
    QCheckBox* aspect_;
    QComboBox* filter_;
    QPushButton* use_;
};

} // namespace kv
