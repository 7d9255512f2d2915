// The "Resample" tool page: target size with the aspect-ratio link, filter list, "Use".
#pragma once
#include "editing/page/tool_page.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;

namespace kv {

struct SessionState;

class TResampleTool : public TToolPage {
    Q_OBJECT
public:
    // The aspect-ratio link scales by the size of the frame last loaded into the editor,
    // read from `state`.
    explicit TResampleTool(const SessionState& state, QWidget* parent = nullptr);

    void ApplyTo(TBitmap& picture, TColor background) const override;

    int NewWidth() const;
    int NewHeight() const;
    int FilterIndex() const;
    // Sets both size boxes (load into the editor and Undo).
    void SetSize(int width, int height);

    QSpinBox* WidthBox() const { return width_; }
    QSpinBox* HeightBox() const { return height_; }
    QCheckBox* MaintainAspect() const { return aspect_; }
    QComboBox* ResFilter() const { return filter_; }
    QPushButton* UseButton() const { return use_; }

signals:
    void UseClicked();

private:
    void WidthChanged(int w);
    void HeightChanged(int h);
    const SessionState& state_;
    QSpinBox *width_, *height_;
    QCheckBox* aspect_;
    QComboBox* filter_;
    QPushButton* use_;
};

} // namespace kv
