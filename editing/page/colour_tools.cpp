// The colour tool pages.
#include "editing/page/colour_tools.h"

#include "editing/page/twin_value.h"

#include "editing/colour_ops.h"

#include <QCheckBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kv {

ColorTool::ColorTool(QWidget* parent) : ToolPage(parent) {
    auto* v = new QVBoxLayout(this);
    equalize_ = new QCheckBox(tr("Auto Equalize"), this);
    negative_ = new QCheckBox(tr("Negative"), this);
    v->addWidget(equalize_);
    v->addWidget(negative_);
    v->addStretch(1);
    // Each toggle raises changed, so whoever listens to the page can rebuild the preview.
    connect(equalize_, &QCheckBox::toggled, this, &ColorTool::changed);
    connect(negative_, &QCheckBox::toggled, this, &ColorTool::changed);
}

ToolPage::Operation ColorTool::operation(Rgb) const {
    // The box states are captured now, so later ticks do not alter an Operation already handed
    // out; equalization runs before inversion.
    return [equalize = equalize_->isChecked(), negative = negative_->isChecked()](Raster& picture) {
        if (equalize) EqualizeHistogram(picture);
        if (negative) Negative(picture);
    };
}

void ColorTool::reset() {
    // The blockers keep the two setChecked calls from raising changed.
    const QSignalBlocker a(equalize_), b(negative_);
    equalize_->setChecked(false);
    negative_->setChecked(false);
}

NumberTool::NumberTool(std::vector<NumberSpec> values, Operation operation, QWidget* parent)
    : ToolPage(parent), operation_(std::move(operation)) {
    auto* v = new QVBoxLayout(this);
    // One TwinValue per spec, in the order given, so twins_[i] feeds element i of the vector that
    // operation_ receives.
    for (const NumberSpec& s : values) {
        auto* twin = new TwinValue(QString::fromUtf8(s.caption), s.minimum, s.maximum, s.tick, this);
        twins_.push_back(twin);
        v->addWidget(twin);
        connect(twin, &TwinValue::changed, this, &NumberTool::changed);
    }
    v->addStretch(1);
}

std::vector<int> NumberTool::values() const {
    std::vector<int> values;
    for (const TwinValue* t : twins_) values.push_back(t->value());
    return values;
}

ToolPage::Operation NumberTool::operation(Rgb) const {
    // The callable and the current values are copied into the Operation, so it does not depend on
    // this page staying alive; the background is not used.
    return [op = operation_, values = values()](Raster& picture) { op(picture, values); };
}

void NumberTool::reset() {
    // Every range given by the factories below contains 0.
    for (TwinValue* t : twins_) t->reset(0);
}

NumberTool* MakeContrastTool(QWidget* parent) {
    return new NumberTool({{"Contrast", -100, 100, 10}},
                           [](Raster& p, const std::vector<int>& v) { Contrast(p, v[0]); }, parent);
}

NumberTool* MakeBrightnessTool(QWidget* parent) {
    // One offset for all three channels. AddChannelOffsets clamps each result, so +255 turns every
    // pixel white.
    return new NumberTool({{"Brightness", -255, 255, 20}},
                           [](Raster& p, const std::vector<int>& v) { AddChannelOffsets(p, v[0], v[0], v[0]); }, parent);
}

NumberTool* MakeRgbTool(QWidget* parent) {
    // The values are passed in Red, Green, Blue order, matching the order of AddChannelOffsets'
    // parameters.
    return new NumberTool({{"Red", -255, 255, 20}, {"Green", -255, 255, 20}, {"Blue", -255, 255, 20}},
                           [](Raster& p, const std::vector<int>& v) { AddChannelOffsets(p, v[0], v[1], v[2]); }, parent);
}

NumberTool* MakeHsvTool(QWidget* parent) {
    // AdjustHsv clamps hue + offset to 0..359, so a shift of 180 on a hue of 300 gives 359, not
    // 120.
    return new NumberTool({{"Hue", -180, 180, 20}, {"Saturation", -100, 100, 20}, {"Value", -100, 100, 20}},
                           [](Raster& p, const std::vector<int>& v) { AdjustHsv(p, v[0], v[1], v[2]); }, parent);
}

NumberTool* MakeHslTool(QWidget* parent) {
    return new NumberTool({{"Hue", -180, 180, 20}, {"Saturation", -100, 100, 20}, {"Luminosity", -100, 100, 20}},
                           [](Raster& p, const std::vector<int>& v) { AdjustHsl(p, v[0], v[1], v[2]); }, parent);
}

} // namespace kv
