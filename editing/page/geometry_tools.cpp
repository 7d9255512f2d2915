// The "Rotate" and "Flip" tool pages.
#include "editing/page/geometry_tools.h"

#include "editing/flip.h"
#include "editing/rotate.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

namespace kv {

void ClearExclusiveGroup(QButtonGroup* group) {
    // An exclusive group refuses to uncheck its last checked button; the group raises
    // its own toggle signals apart from the buttons'.
    const QSignalBlocker blockGroup(group);
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons()) {
        const QSignalBlocker block(b);
        b->setChecked(false);
    }
    group->setExclusive(true);
}

TRotateTool::TRotateTool(QWidget* parent) : TToolPage(parent) {
    auto* grid = new QGridLayout(this);
    group_ = new QButtonGroup(this);
    const char* captions[4] = {"90° Clockwise", "90° Counterclockwise", "180°", "Custom:"};
    for (int i = 0; i < 4; ++i) {
        choices_[i] = new QRadioButton(QString::fromUtf8(captions[i]), this);
        group_->addButton(choices_[i], i);
    }
    for (int i = 0; i < 3; ++i) grid->addWidget(choices_[i], i, 0);
    angle_ = new QLineEdit(QStringLiteral("0"), this);
    angle_->setValidator(new QIntValidator(-359, 359, angle_));
    angle_->setMaximumWidth(60);
    antialias_ = new QCheckBox(QStringLiteral("Antialiasing"), this);
    auto* custom = new QHBoxLayout;
    custom->addWidget(choices_[Custom]);
    custom->addWidget(angle_);
    custom->addSpacing(12);
    custom->addWidget(antialias_);
    custom->addStretch(1);
    grid->addLayout(custom, 3, 0);
    grid->setRowStretch(4, 1);

    // Only the button that becomes checked previews, not the one released with it.
    connect(group_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked) emit Changed();
    });
    connect(angle_, &QLineEdit::textChanged, this, &TRotateTool::Changed);
    connect(antialias_, &QCheckBox::toggled, this, &TRotateTool::Changed);
}

int TRotateTool::Angle() const {
    bool ok = false;
    const int a = angle_->text().trimmed().toInt(&ok, 10);
    return ok ? a : 0;
}

int TRotateTool::CheckedChoice() const { return group_->checkedId(); }

void TRotateTool::ApplyTo(TBitmap& picture, TColor background) const {
    switch (CheckedChoice()) {
    case Clockwise: Rotate(picture, 270, false, background); break;
    case Counterclockwise: Rotate(picture, 90, false, background); break;
    case HalfTurn: Rotate(picture, 180, false, background); break;
    case Custom: Rotate(picture, Angle(), antialias_->isChecked(), background); break;
    default: break;
    }
}

void TRotateTool::Reset() {
    ClearExclusiveGroup(group_);
    const QSignalBlocker a(angle_), b(antialias_);
    angle_->setText(QStringLiteral("0"));
    antialias_->setChecked(false);
}

TFlipTool::TFlipTool(QWidget* parent) : TToolPage(parent) {
    auto* grid = new QGridLayout(this);
    group_ = new QButtonGroup(this);
    choices_[Horizontal] = new QRadioButton(QStringLiteral("Flip Horizontally"), this);
    choices_[Vertical] = new QRadioButton(QStringLiteral("Flip Vertically"), this);
    for (int i = 0; i < 2; ++i) {
        group_->addButton(choices_[i], i);
        grid->addWidget(choices_[i], i, 0);
    }
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(2, 1);
    connect(group_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked) emit Changed();
    });
}

int TFlipTool::CheckedChoice() const { return group_->checkedId(); }

void TFlipTool::ApplyTo(TBitmap& picture, TColor) const {
    if (CheckedChoice() == Horizontal) Flip(picture, TFlipDirection::Horizontal);
    else if (CheckedChoice() == Vertical) Flip(picture, TFlipDirection::Vertical);
}

void TFlipTool::Reset() { ClearExclusiveGroup(group_); }

} // namespace kv
