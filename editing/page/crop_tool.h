// The "Crop" tool page: the crop rectangle as four number boxes with arrows, and "Use".
#pragma once
#include "editing/page/tool_page.h"

class QPushButton;

namespace kv {

class TSteppedNumberBox;

class TCropTool : public TToolPage {
    Q_OBJECT
public:
    explicit TCropTool(QWidget* parent = nullptr);

    // Apply's crop: the rectangle X, Y, W, H cut at the picture's edges; W or H of 0
    // leaves the picture as it is.
    void ApplyTo(TBitmap& picture, TColor background) const override;
    // All four values to 0.
    void Reset() override;

    int OffsetX() const;
    int OffsetY() const;
    int CropWidth() const;
    int CropHeight() const;
    // Sets the four values (from the editor's selection) without raising Stepped.
    void SetValues(int x, int y, int width, int height);

    TSteppedNumberBox* WidthBox() const { return width_; }
    TSteppedNumberBox* HeightBox() const { return height_; }
    TSteppedNumberBox* XBox() const { return x_; }
    TSteppedNumberBox* YBox() const { return y_; }
    QPushButton* UseButton() const { return use_; }

signals:
    // An arrow of one of the four boxes changed a value.
    void Stepped();
    void UseClicked();
    // Any of the four values changed, however.
    void ValuesChanged();

private:
    TSteppedNumberBox *width_, *height_, *x_, *y_;
    QPushButton* use_;
};

} // namespace kv
