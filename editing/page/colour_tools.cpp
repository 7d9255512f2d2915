// The colour tool pages.
#include "editing/page/colour_tools.h"

#include "editing/page/twin_value.h"

#include "editing/colour_ops.h"

#include <QCheckBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kv {

TColorTool::TColorTool(QWidget* parent) : TToolPage(parent) {
    auto* v = new QVBoxLayout(this);
    equalize_ = new QCheckBox(QStringLiteral("Auto Equalize"), this);
    negative_ = new QCheckBox(QStringLiteral("Negative"), this);
    v->addWidget(equalize_);
    v->addWidget(negative_);
    v->addStretch(1);
    connect(equalize_, &QCheckBox::toggled, this, &TColorTool::Changed);
    connect(negative_, &QCheckBox::toggled, this, &TColorTool::Changed);
}

void TColorTool::ApplyTo(TBitmap& picture, TColor) const {
    if (equalize_->isChecked()) HistAutoEqualize(picture);
    if (negative_->isChecked()) Negative(picture);
}

void TColorTool::Reset() {
    const QSignalBlocker a(equalize_), b(negative_);
    equalize_->setChecked(false);
    negative_->setChecked(false);
}

TNumberTool::TNumberTool(std::vector<TNumberSpec> values, Operation operation, QWidget* parent)
    : TToolPage(parent), operation_(std::move(operation)) {
    auto* v = new QVBoxLayout(this);
    for (const TNumberSpec& s : values) {
        auto* twin = new TTwinValue(QString::fromUtf8(s.caption), s.minimum, s.maximum, s.tick, this);
        twins_.push_back(twin);
        v->addWidget(twin);
        connect(twin, &TTwinValue::Changed, this, &TNumberTool::Changed);
    }
    v->addStretch(1);
}

std::vector<int> TNumberTool::Values() const {
    std::vector<int> values;
    for (const TTwinValue* t : twins_) values.push_back(t->Value());
    return values;
}

void TNumberTool::ApplyTo(TBitmap& picture, TColor) const { operation_(picture, Values()); }

void TNumberTool::Reset() {
    for (TTwinValue* t : twins_) t->Reset(0);
}

TNumberTool* MakeContrastTool(QWidget* parent) {
    return new TNumberTool({{"Contrast", -100, 100, 10}},
                           [](TBitmap& p, const std::vector<int>& v) { Contrast(p, v[0]); }, parent);
}

TNumberTool* MakeBrightnessTool(QWidget* parent) {
    return new TNumberTool({{"Brightness", -255, 255, 20}},
                           [](TBitmap& p, const std::vector<int>& v) { IntensityRGBall(p, v[0], v[0], v[0]); }, parent);
}

TNumberTool* MakeRgbTool(QWidget* parent) {
    return new TNumberTool({{"Red", -255, 255, 20}, {"Green", -255, 255, 20}, {"Blue", -255, 255, 20}},
                           [](TBitmap& p, const std::vector<int>& v) { IntensityRGBall(p, v[0], v[1], v[2]); }, parent);
}

TNumberTool* MakeHsvTool(QWidget* parent) {
    return new TNumberTool({{"Hue", -180, 180, 20}, {"Saturation", -100, 100, 20}, {"Value", -100, 100, 20}},
                           [](TBitmap& p, const std::vector<int>& v) { HSVvar(p, v[0], v[1], v[2]); }, parent);
}

TNumberTool* MakeHslTool(QWidget* parent) {
    return new TNumberTool({{"Hue", -180, 180, 20}, {"Saturation", -100, 100, 20}, {"Luminosity", -100, 100, 20}},
                           [](TBitmap& p, const std::vector<int>& v) { HSLvar(p, v[0], v[1], v[2]); }, parent);
}

} // namespace kv
