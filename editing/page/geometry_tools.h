// The "Rotate" and "Flip" tool pages: exclusive choices that preview when made.
#pragma once
#include "editing/page/tool_page.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace kv {

class RotateTool : public ToolPage {
    Q_OBJECT
public:
    enum Choice { Clockwise = 0, Counterclockwise = 1, HalfTurn = 2, Custom = 3 };
    explicit RotateTool(QWidget* parent = nullptr);

    // "90° Clockwise" Rotate(270), "90° Counterclockwise" Rotate(90), "180°" Rotate(180),
    // all plain; "Custom:" Rotate(angle, "Antialiasing"); no choice: nothing.
    ToolPage::Operation operation(Rgb background) const override;
    // No choice, angle "0", "Antialiasing" cleared.
    void reset() override;

    // The angle text read as a decimal integer, 0 when it is not one.
    int angle() const;
    // The checked choice, -1 when none.
    int checkedChoice() const;

    QRadioButton* choiceButton(Choice c) const { return choices_[c]; }
    QLineEdit* angleBox() const { return angle_; }
    QCheckBox* antialias() const { return antialias_; }

private:
    QButtonGroup* group_;
    QRadioButton* choices_[4];
    QLineEdit* angle_;
    QCheckBox* antialias_;
};

class FlipTool : public ToolPage {
    Q_OBJECT
public:
    enum Choice { Horizontal = 0, Vertical = 1 };
    explicit FlipTool(QWidget* parent = nullptr);

    ToolPage::Operation operation(Rgb background) const override;
    // Neither choice.
    void reset() override;
    int checkedChoice() const;
    QRadioButton* choiceButton(Choice c) const { return choices_[c]; }

private:
    QButtonGroup* group_;
    QRadioButton* choices_[2];
};

// Unchecks every button of an exclusive group without raising its signals.
void ClearExclusiveGroup(QButtonGroup* group);

} // namespace kv
