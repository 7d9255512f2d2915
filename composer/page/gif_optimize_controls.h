// The GIF page's "Optimize" check box and its "Estimated size: …" label. The estimate is
// composed from a sample of frames on the user-interface thread (the frame files belong to
// it) and computed on a pool thread; a result that arrives after the list, the size,
// Stretch or the option changed again is dropped.
#pragma once
#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;

namespace kv {

class GifManagerPage;
class Workspace;

class GifOptimizeControls : public QWidget {
    Q_OBJECT
public:
    GifOptimizeControls(GifManagerPage& page, const Workspace& workspace, QWidget* parent);

    QCheckBox* optimizeCheck() const { return check_; }
    QLabel* estimateLabel() const { return label_; }
    bool optimize() const;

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
    QLabel* label_ = nullptr;
    QString key_;         // what the running or shown estimate was made from
    int generation_ = 0;  // bumped per estimate; older results are dropped
    bool ready_ = false;
};

} // namespace kv
