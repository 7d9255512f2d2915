// The colour tool pages: "Color" with its two check boxes, and the number tools
// ("Contrast", "Brightness", "RGB", "HSV", "HSL") made of slider and number box pairs.
#pragma once
#include "editing/page/tool_page.h"

#include <functional>
#include <vector>

class QCheckBox;

namespace kv {

class TTwinValue;

class TColorTool : public TToolPage {
    Q_OBJECT
public:
    explicit TColorTool(QWidget* parent = nullptr);
    // HistAutoEqualize when "Auto Equalize" is ticked, then Negative when "Negative" is.
    void ApplyTo(TBitmap& picture, TColor background) const override;
    void Reset() override;
    QCheckBox* AutoEqualize() const { return equalize_; }
    QCheckBox* NegativeBox() const { return negative_; }

private:
    QCheckBox *equalize_, *negative_;
};

// One value of a number tool: its caption, range and slider tick spacing.
struct TNumberSpec {
    const char* caption;
    int minimum, maximum, tick;
};

class TNumberTool : public TToolPage {
    Q_OBJECT
public:
    // `operation` receives the picture and the values in the order of `values`.
    using Operation = std::function<void(TBitmap&, const std::vector<int>&)>;
    TNumberTool(std::vector<TNumberSpec> values, Operation operation, QWidget* parent = nullptr);

    void ApplyTo(TBitmap& picture, TColor background) const override;
    // Every slider and number box to 0.
    void Reset() override;

    int Count() const { return int(twins_.size()); }
    TTwinValue* Twin(int i) const { return twins_[std::size_t(i)]; }
    std::vector<int> Values() const;

private:
    std::vector<TTwinValue*> twins_;
    Operation operation_;
};

// The five number tools with their captions, ranges and operations.
TNumberTool* MakeContrastTool(QWidget* parent = nullptr);
TNumberTool* MakeBrightnessTool(QWidget* parent = nullptr);
TNumberTool* MakeRgbTool(QWidget* parent = nullptr);
TNumberTool* MakeHsvTool(QWidget* parent = nullptr);
TNumberTool* MakeHslTool(QWidget* parent = nullptr);

} // namespace kv
