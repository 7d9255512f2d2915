// The "Crop" tool page.
#include "editing/page/crop_tool.h"

#include "editing/page/number_box.h"

#include "editing/crop.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

namespace kv {

CropTool::CropTool(QWidget* parent) : ToolPage(parent) {
    auto* grid = new QGridLayout(this);
    const char* captions[4] = {"Width", "Height", "Offset X", "Offset Y"};
    SteppedNumberBox** boxes[4] = {&width_, &height_, &x_, &y_};
    for (int i = 0; i < 4; ++i) {
        auto* box = new SteppedNumberBox(this);
        box->setRange(0, 9999);
        box->setValue(0);
        *boxes[i] = box;
        // i % 2 is the row and (i / 2) * 2 the label column: Width and Height fill columns 0 and
        // 1, Offset X and Offset Y fill columns 2 and 3.
        grid->addWidget(new QLabel(QString::fromUtf8(captions[i]), this), i % 2, (i / 2) * 2);
        grid->addWidget(box, i % 2, (i / 2) * 2 + 1);
        connect(box, &SteppedNumberBox::stepped, this, &CropTool::stepped);
        // valueChanged fires for typed and arrow edits alike; stepped fires only for arrows, as
        // the header describes.
        connect(box, &QSpinBox::valueChanged, this, &CropTool::valuesChanged);
    }
    use_ = new QPushButton(tr("Use"), this);
    grid->addWidget(use_, 2, 3);
    // Column 4 and row 3 soak up the spare space, keeping the boxes packed at the top left.
    grid->setColumnStretch(4, 1);
    grid->setRowStretch(3, 1);
    connect(use_, &QPushButton::clicked, this, &CropTool::useClicked);
}

int CropTool::offsetX() const { return x_->value(); }
int CropTool::offsetY() const { return y_->value(); }
int CropTool::cropWidth() const { return width_->value(); }
int CropTool::cropHeight() const { return height_->value(); }

void CropTool::setValues(int x, int y, int width, int height) {
    {
        // The blockers live in their own scope so that four box changes produce one valuesChanged,
        // raised after all four are set.
        const QSignalBlocker a(x_), b(y_), c(width_), d(height_);
        x_->setValue(x);
        y_->setValue(y);
        width_->setValue(width);
        height_->setValue(height);
    }
    emit valuesChanged();
}

void CropTool::reset() {
    // The remembered crop is cleared first, so the valuesChanged raised by setValues already sees
    // it gone.
    forgetUsed();
    setValues(0, 0, 0, 0);
}

void CropTool::used(int x, int y, int width, int height) {
    // Each Use's x and y lie within the picture that earlier Uses already cut, so offsets add up
    // while width and height replace. For example, (10, 20, 100x50) followed by (5, 5, 30x30)
    // gives (15, 25, 30x30).
    used_ = {used_.x + x, used_.y + y, width, height};
}

ToolPage::Operation CropTool::operation(Rgb) const {
    // Everything is captured by value now, so the Operation runs the same however the boxes change
    // later.
    return [used = used_, x = offsetX(), y = offsetY(), w = cropWidth(), h = cropHeight()](Raster& picture) {
        if (used.width > 0 && used.height > 0) {
            Selection s;
            s.active = true;
            // The inclusive corners of the rectangle: a width of 30 from x 15 gives X2 = 44.
            s.X1 = used.x, s.Y1 = used.y, s.X2 = used.x + used.width - 1, s.Y2 = used.y + used.height - 1;
            CropToSelection(picture, s);
        }
        // This runs on the picture already cut by the remembered crop, which matches the picture
        // the four values were taken from.
        CropRect(picture, x, y, w, h);
    };
}

} // namespace kv
