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

    // Apply's crop: the rectangle X, Y, W, H cut at the picture's edges; W or H of 0
    // leaves the picture as it is.
    void applyTo(Raster& picture, Rgb background) const override;
    // All four values to 0.
    void reset() override;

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
    QPushButton* use_;
};

} // namespace kv
