// The "Crop" tool page: the crop rectangle as four number boxes with arrows, and "Use".
#pragma once
#include "editing/page/tool_page.h"

class QPushButton;

namespace kv {

class SteppedNumberBox;

class CropTool : public ToolPage {
    Q_OBJECT
public:
    explicit CropTool(QWidget* parent = nullptr);

    // Apply's crop: what "Use" cropped so far, then the rectangle X, Y, W, H cut at the
    // picture's edges (W or H of 0 leaves the picture as it is). So Apply writes what the
    // editor shows after "Use", although Use set the four values to 0.
    ToolPage::Operation operation(Rgb background) const override;
    // All four values to 0, and what "Use" cropped forgotten.
    void reset() override;
    // "Use" cropped the picture the editor shows to `x`, `y`, `width`, `height` (inclusive
    // of its edges, within that picture): remembered for Apply, on top of earlier ones.
    void used(int x, int y, int width, int height);
    // The editor shows a picture without the crops of "Use" (another tool's preview).
    void forgetUsed() { used_ = {}; }

    int offsetX() const;
    int offsetY() const;
    int cropWidth() const;
    int cropHeight() const;
    // Sets the four values (from the editor's selection) without raising Stepped.
    void setValues(int x, int y, int width, int height);

    SteppedNumberBox* widthBox() const { return width_; }
    SteppedNumberBox* heightBox() const { return height_; }
    SteppedNumberBox* xBox() const { return x_; }
    SteppedNumberBox* yBox() const { return y_; }
    QPushButton* useButton() const { return use_; }

signals:
    // An arrow of one of the four boxes changed a value.
    void stepped();
    void useClicked();
    // Any of the four values changed, however.
    void valuesChanged();

private:
    SteppedNumberBox *width_, *height_, *x_, *y_;
    // What "Use" cropped, within the stored frame; width 0 when nothing.
    struct {
        int x = 0, y = 0, width = 0, height = 0;
    } used_;
    QPushButton* use_;
};

} // namespace kv
