// ToolPage: one page of the editing tools. It holds its controls' values, applies its
// operation with them and resets them for Undo; the images manager page does the rest.
#pragma once
#include "core/raster.h"
#include "core/rgb.h"

#include <QWidget>

namespace kv {

// The ten tools, in the order of their buttons and pages.
enum class EditTool { Resample, Crop, Rotate, Flip, Color, Contrast, Brightness, RGB, HSV, HSL };
constexpr int kEditToolCount = 10;

class ToolPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Applies the tool's operation with the current values to `picture`; rotations fill
    // their uncovered corners with `background`.
    virtual void applyTo(Raster& picture, Rgb background) const = 0;
    // Undo's reset of the controls; raises no Changed.
    virtual void reset() {}

signals:
    // A control changed: the page previews (only the tools that preview on change raise it).
    void changed();
};

} // namespace kv
