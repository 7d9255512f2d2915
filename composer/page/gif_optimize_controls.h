// The GIF page's "Optimize" check box with its quality slider, its "Estimated size: …"
// label and "Fit under [ ] MB" beside it. The estimate is composed from a sample of the
// list's frames and computed on a pool thread; when the list, the size, Stretch or the
// option change meanwhile it is stopped and a new one started, and what it would still
// have shown is dropped.
#pragma once
#include "composer/gif_save.h"

#include <QString>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <vector>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QSlider;

namespace kv {

class GifManagerPage;
class Workspace;

class GifOptimizeControls : public QWidget {
    Q_OBJECT
public:
    GifOptimizeControls(GifManagerPage& page, const Workspace& workspace, QWidget* parent);
    ~GifOptimizeControls() override;

    QCheckBox* optimizeCheck() const { return check_; }
    QLabel* estimateLabel() const { return label_; }
    QSlider* qualitySlider() const { return quality_; }
    QCheckBox* fitCheck() const { return fitCheck_; }
    QDoubleSpinBox* fitMegabytes() const { return fitMegabytes_; }
    bool optimize() const;
    // The limit "Fit under" sets, in bytes; 0 when it is off.
    std::uint64_t maxBytes() const;

    // Sets the optimisation and quality of a save as the controls show them.
    void applyTo(GifSaveOptions& options) const;
    // Save GIF's file as the controls ask for it: under the size limit when one is set
    // (FitGifToSize), else BuildAnimatedGif.
    std::vector<std::uint8_t> buildGif(const std::vector<FrameEntry>& entries, const CanvasParams& params,
                                       const GifSaveOptions& options, const GifSaveHooks& hooks) const;

    // Starts a new estimate when what it depends on (the entries, global size, background,
    // Stretch, direction, the option) differs from what the last one was made from.
    void refreshIfChanged();
    // True once the label shows the estimate of the current state.
    bool estimateReady() const { return ready_; }

signals:
    void estimateShown();

private:
    QString currentKey() const;
    void start();

    GifManagerPage& page_;
    const Workspace& workspace_;
    QCheckBox* check_ = nullptr;
    QSlider* quality_ = nullptr;
    QLabel* qualityValue_ = nullptr;
    QLabel* label_ = nullptr;
    QCheckBox* fitCheck_ = nullptr;
    QDoubleSpinBox* fitMegabytes_ = nullptr;
    QString key_;         // what the running or shown estimate was made from
    int generation_ = 0;  // bumped per estimate; older results are dropped
    std::shared_ptr<std::atomic<bool>> running_; // set to stop the estimate under way
    // Estimates still on the pool, the superseded ones included: the controls wait for them
    // when they go, so that none runs on while the program ends.
    std::vector<std::future<void>> estimates_;
    bool ready_ = false;
};

} // namespace kv
