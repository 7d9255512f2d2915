// The "Crop" tool page.
#include "editing/page/crop_tool.h"

#include "editing/page/number_box.h"

#include "editing/crop.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

namespace kv {

TCropTool::TCropTool(QWidget* parent) : TToolPage(parent) {
    auto* grid = new QGridLayout(this);
    const char* captions[4] = {"Width", "Height", "Offset X", "Offset Y"};
    TSteppedNumberBox** boxes[4] = {&width_, &height_, &x_, &y_};
    for (int i = 0; i < 4; ++i) {
        auto* box = new TSteppedNumberBox(this);
        box->setRange(0, 9999);
        box->setValue(0);
        *boxes[i] = box;
        grid->addWidget(new QLabel(QString::fromUtf8(captions[i]), this), i % 2, (i / 2) * 2);
        grid->addWidget(box, i % 2, (i / 2) * 2 + 1);
        connect(box, &TSteppedNumberBox::Stepped, this, &TCropTool::Stepped);
        connect(box, &QSpinBox::valueChanged, this, &TCropTool::ValuesChanged);
    }
    use_ = new QPushButton(QStringLiteral("Use"), this);
    grid->addWidget(use_, 2, 3);
    grid->setColumnStretch(4, 1);
    grid->setRowStretch(3, 1);
    connect(use_, &QPushButton::clicked, this, &TCropTool::UseClicked);
}

int TCropTool::OffsetX() const { return x_->value(); }
int TCropTool::OffsetY() const { return y_->value(); }
int TCropTool::CropWidth() const { return width_->value(); }
int TCropTool::CropHeight() const { return height_->value(); }

void TCropTool::SetValues(int x, int y, int width, int height) {
    {
        const QSignalBlocker a(x_), b(y_), c(width_), d(height_);
        x_->setValue(x);
        y_->setValue(y);
        width_->setValue(width);
        height_->setValue(height);
    }
    emit ValuesChanged();
}

void TCropTool::Reset() { SetValues(0, 0, 0, 0); }

void TCropTool::ApplyTo(TBitmap& picture, TColor) const {
    CropRect(picture, OffsetX(), OffsetY(), CropWidth(), CropHeight());
}

} // namespace kv
