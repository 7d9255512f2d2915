// The " Transition effect " group of the GIF manager page: the effect list effectCombo,
// "Sample" (the sample dialog) and "Add", which inserts nine generated frames after the
// marked entry.
#pragma once
#include <QObject>

class QComboBox;
class QPushButton;

namespace kv {

struct AppContext;
class GifManagerPage;
class TransitionSampleDialog;

// The group's controls and commands; a child of the page's group box.
class TransitionGroupControls : public QObject {
    Q_OBJECT
public:
    TransitionGroupControls(GifManagerPage& page, AppContext& ctx);

    QComboBox* effectCombo() const { return effectCombo_; }
    QPushButton* sampleButton() const { return sample_; }
    QPushButton* addButton() const { return add_; }
    TransitionSampleDialog* sampleDialog() const { return sampleDialog_; }

    // "Add": the transition from the marked entry to the next one, with the effect the
    // list shows when it is pressed; a job (progress, Cancel) whose result is one undo step.
    void add();
    // "Sample": shows the sample dialog modally.
    void showSample();

private:
    GifManagerPage& page_;
    AppContext& ctx_;
    QComboBox* effectCombo_ = nullptr;
    QPushButton *sample_ = nullptr, *add_ = nullptr;
    TransitionSampleDialog* sampleDialog_ = nullptr;
    bool inserting_ = false; // a transition's steps are being rendered
};

// Fills the page's transition group, connects its commands and creates the sample dialog
// (hidden, a window of the page's top-level window). Calling it again returns the
// controls of the first call.
TransitionGroupControls* InstallTransitionGroup(GifManagerPage& page, AppContext& ctx);

// The controls InstallTransitionGroup made; null before it ran.
TransitionGroupControls* FindTransitionGroup(const GifManagerPage& page);

} // namespace kv
