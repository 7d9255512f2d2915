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

// Exclusivity is switched off first because an exclusive group ignores setChecked(false) on its
// last checked button, and it is switched back on afterwards so that user clicks stay exclusive.
void ClearExclusiveGroup(QButtonGroup* group) {
    // An exclusive group refuses to uncheck its last checked button; the group raises
    // its own toggle signals apart from the buttons'.
    const QSignalBlocker blockGroup(group);
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons()) {
        // Each button's own toggled signal is blocked as well as the group's. Once every button is
        // unchecked, checkedId() returns -1, and operation() then yields an operation that leaves
        // the picture as it is.
        const QSignalBlocker block(b);
        b->setChecked(false);
    }
    group->setExclusive(true);
}

RotateTool::RotateTool(QWidget* parent) : ToolPage(parent) {
    auto* grid = new QGridLayout(this);
    group_ = new QButtonGroup(this);
    // The caption index is also the button id given to addButton, so checkedId() maps straight
    // onto the Choice values 0 to 3.
    const char* captions[4] = {"90° Clockwise", "90° Counterclockwise", "180°", "Custom:"};
    for (int i = 0; i < 4; ++i) {
        choices_[i] = new QRadioButton(QString::fromUtf8(captions[i]), this);
        group_->addButton(choices_[i], i);
    }
    // Only the first three choices get a grid row of their own. "Custom:" shares row 3 with the
    // angle box and the Antialiasing box.
    for (int i = 0; i < 3; ++i) grid->addWidget(choices_[i], i, 0);
    angle_ = new QLineEdit(QStringLiteral("0"), this);
    // The validator limits the range to -359..359. Intermediate text such as "" or "-" can still
    // stand in the box, and angle() reads it as 0.
    angle_->setValidator(new QIntValidator(-359, 359, angle_));
    angle_->setMaximumWidth(60);
    angle_->setAccessibleName(tr("Custom angle"));
    antialias_ = new QCheckBox(tr("Antialiasing"), this);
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
        // idToggled fires for both the released button and the newly checked one. Filtering on
        // checked makes one preview per change of choice.
        if (checked) emit changed();
    });
    // Editing the angle or toggling Antialiasing also previews when "Custom:" is not checked. The
    // operation still follows the checked choice.
    connect(angle_, &QLineEdit::textChanged, this, &RotateTool::changed);
    connect(antialias_, &QCheckBox::toggled, this, &RotateTool::changed);
}

int RotateTool::angle() const {
    bool ok = false;
    // The text is trimmed and read in base 10, so " 45 " gives 45. "-" or "" fails the conversion
    // and gives 0.
    const int a = angle_->text().trimmed().toInt(&ok, 10);
    return ok ? a : 0;
}

int RotateTool::checkedChoice() const { return group_->checkedId(); }

ToolPage::Operation RotateTool::operation(Rgb background) const {
    // Choice, angle, antialiasing and background are copied when the operation is made. Later
    // changes to the controls do not alter an operation already taken.
    return [choice = checkedChoice(), angle = angle(), antialias = antialias_->isChecked(), background](Raster& picture) {
        switch (choice) {
        case Clockwise: Rotate(picture, 270, false, background); break;
        case Counterclockwise: Rotate(picture, 90, false, background); break;
        case HalfTurn: Rotate(picture, 180, false, background); break;
        case Custom: Rotate(picture, angle, antialias, background); break;
        // Reached with -1 when no choice is checked, leaving the picture unchanged.
        default: break;
        }
    };
}

void RotateTool::reset() {
    ClearExclusiveGroup(group_);
    // The blockers keep the angle box and the checkbox from emitting changed, so reset raises no
    // preview.
    const QSignalBlocker a(angle_), b(antialias_);
    angle_->setText(QStringLiteral("0"));
    antialias_->setChecked(false);
}

FlipTool::FlipTool(QWidget* parent) : ToolPage(parent) {
    auto* grid = new QGridLayout(this);
    group_ = new QButtonGroup(this);
    choices_[Horizontal] = new QRadioButton(tr("Flip Horizontally"), this);
    choices_[Vertical] = new QRadioButton(tr("Flip Vertically"), this);
    // The ids 0 and 1 match Horizontal and Vertical, which is what checkedChoice() and operation()
    // compare against.
    for (int i = 0; i < 2; ++i) {
        group_->addButton(choices_[i], i);
        grid->addWidget(choices_[i], i, 0);
    }
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(2, 1);
    connect(group_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked) emit changed();
    });
}

int FlipTool::checkedChoice() const { return group_->checkedId(); }

ToolPage::Operation FlipTool::operation(Rgb) const {
    // A choice of -1 matches neither branch, so nothing is flipped.
    return [choice = checkedChoice()](Raster& picture) {
        if (choice == Horizontal) Flip(picture, FlipDirection::Horizontal);
        else if (choice == Vertical) Flip(picture, FlipDirection::Vertical);
    };
}

void FlipTool::reset() { ClearExclusiveGroup(group_); }

} // namespace kv
