// The "Resample" tool page.
#include "editing/page/resample_tool.h"

#include "shell/session_state.h"
#include "editing/ops_common.h"
#include "editing/resample.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>

namespace kv {

namespace {
constexpr int kMaxSide = 9999;
// The box's own limits, applied before narrowing: a very tall frame can ask for more
// than an int holds.
int LimitSide(long long v) { return int(std::clamp<long long>(v, 1, kMaxSide)); }
} // namespace

ResampleTool::ResampleTool(const SessionState& state, QWidget* parent) : ToolPage(parent), state_(state) {
    auto* grid = new QGridLayout(this);
    width_ = new QSpinBox(this);
    height_ = new QSpinBox(this);
    for (QSpinBox* b : {width_, height_}) {
        b->setRange(1, kMaxSide);
        b->setValue(1);
    }
    grid->addWidget(new QLabel(tr("Width:"), this), 0, 0);
    grid->addWidget(width_, 0, 1);
    grid->addWidget(new QLabel(tr("pixels"), this), 0, 2);
    grid->addWidget(new QLabel(tr("Height:"), this), 1, 0);
    grid->addWidget(height_, 1, 1);
    grid->addWidget(new QLabel(tr("pixels"), this), 1, 2);
    aspect_ = new QCheckBox(tr("Maintain aspect ratio"), this);
    aspect_->setChecked(true);
    grid->addWidget(aspect_, 2, 0, 1, 3);
    grid->addWidget(new QLabel(tr("Antialiasing filter"), this), 0, 3);
    filter_ = new QComboBox(this);
    filter_->setObjectName(QStringLiteral("resampleFilter"));
    for (const char* name : kResampleFilterNames) filter_->addItem(QString::fromLatin1(name));
    filter_->setCurrentIndex(0);
    grid->addWidget(filter_, 1, 3);
    use_ = new QPushButton(tr("Use"), this);
    grid->addWidget(use_, 2, 3);
    grid->setColumnStretch(4, 1);
    grid->setRowStretch(3, 1);

    for (QSpinBox* side : {width_, height_})
        connect(side, &QSpinBox::valueChanged, this, [this, side](int value) { linkSides(side, value); });
    connect(use_, &QPushButton::clicked, this, &ResampleTool::useClicked);
}

int ResampleTool::newWidth() const { return width_->value(); }
int ResampleTool::newHeight() const { return height_->value(); }
ResampleFilter ResampleTool::filter() const { return ResampleFilter(filter_->currentIndex()); }

void ResampleTool::setSize(int width, int height) {
    width_->setValue(width);
    height_->setValue(height);
}

ToolPage::Operation ResampleTool::operation(Rgb) const {
    return [w = newWidth(), h = newHeight(), f = filter()](Raster& picture) { Resample(picture, w, h, f); };
}

// The link always scales the original size: the box it sets does not set the first one
// back, so typing a width digit by digit (3, 32, 320) never feeds the rounding of an
// intermediate height into the width being typed.
void ResampleTool::linkSides(QSpinBox* changed, int value) {
    const bool width = changed == width_;
    const int original = width ? state_.editorOriginalWidth : state_.editorOriginalHeight;
    const int otherOriginal = width ? state_.editorOriginalHeight : state_.editorOriginalWidth;
    if (linking_ || !aspect_->isChecked() || original <= 0) return;
    linking_ = true;
    const int raw = editing_detail::RoundEven(double(value) / original * otherOriginal);
    const int other = LimitSide(raw);
    (width ? height_ : width_)->setValue(other);
    // The other side held at its limit sets this one back, so the two still keep the ratio.
    if (other != raw) changed->setValue(LimitSide(editing_detail::RoundEven(double(other) / otherOriginal * original)));
    linking_ = false;
}

} // namespace kv
