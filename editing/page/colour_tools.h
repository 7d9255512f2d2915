// The colour tool pages: "Color" with its two check boxes, and the number tools
// ("Contrast", "Brightness", "RGB", "HSV", "HSL") made of slider and number box pairs.
#pragma once
#include "editing/page/tool_page.h"

#include <functional>
#include <vector>

class QCheckBox;

namespace kv {

class TwinValue;

class ColorTool : public ToolPage {
    Q_OBJECT
public:
    explicit ColorTool(QWidget* parent = nullptr);
    // EqualizeHistogram when "Auto Equalize" is ticked, then Negative when "Negative" is.
    ToolPage::Operation operation(Rgb background) const override;
    void reset() override;
    QCheckBox* autoEqualize() const { return equalize_; }
    QCheckBox* negativeBox() const { return negative_; }

private:
    QCheckBox *equalize_, *negative_;
};

// One value of a number tool: its caption, range and slider tick spacing.
struct NumberSpec {
    const char* caption;
    int minimum, maximum, tick;
};

class NumberTool : public ToolPage {
    Q_OBJECT
public:
    // `operation` receives the picture and the values in the order of `values`.
    using Operation = std::function<void(Raster&, const std::vector<int>&)>;
    NumberTool(std::vector<NumberSpec> values, Operation operation, QWidget* parent = nullptr);

    ToolPage::Operation operation(Rgb background) const override;
    // Every slider and number box to 0.
    void reset() override;

    int count() const { return int(twins_.size()); }
    TwinValue* twin(int i) const { return twins_[std::size_t(i)]; }
    std::vector<int> values() const;

private:
    std::vector<TwinValue*> twins_;
    Operation operation_;
};

// The five number tools with their captions, ranges and operations.
NumberTool* MakeContrastTool(QWidget* parent = nullptr);
NumberTool* MakeBrightnessTool(QWidget* parent = nullptr);
NumberTool* MakeRgbTool(QWidget* parent = nullptr);
NumberTool* MakeHsvTool(QWidget* parent = nullptr);
NumberTool* MakeHslTool(QWidget* parent = nullptr);

} // namespace kv
