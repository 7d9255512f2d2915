// ToolPage: one page of the editing tools. It holds its controls' values, applies its
// operation with them and resets them for Undo; the images manager page does the rest.
#pragma once
#include "core/raster.h"
#include "core/rgb.h"

#include <QWidget>
#include <functional>

namespace kv {

// The ten tools, in the order of their buttons and pages.
enum class EditTool { Resample, Crop, Rotate, Flip, Color, Contrast, Brightness, RGB, HSV, HSL };
constexpr int kEditToolCount = 10;

class ToolPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // The tool's operation with the values the controls hold now, to run later or on
    // another thread; rotations fill their uncovered corners with `background`.
    using Operation = std::function<void(Raster&)>;
    virtual Operation operation(Rgb background) const = 0;
    // Applies the tool's operation with the current values to `picture`.
    void applyTo(Raster& picture, Rgb background) const { operation(background)(picture); }
    // Undo's reset of the controls; raises no Changed.
    virtual void reset() {}

signals:
    // A control changed: the page previews (only the tools that preview on change raise it).
    void changed();
};

} // namespace kv
