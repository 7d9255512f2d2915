// The " Transition effect " group of the GIF manager page: the effect list ComboBox8,
// "Sample" (the sample dialog) and "Add", which inserts nine generated frames after the
// marked entry.
#pragma once
#include <QObject>

class QComboBox;
class QPushButton;

namespace kv {

struct AppContext;
class GifManagerPage;
class TTransitForm;

// The group's controls and commands; a child of the page's group box.
class TransitionGroupControls : public QObject {
    Q_OBJECT
public:
    TransitionGroupControls(GifManagerPage& page, AppContext& ctx);

    QComboBox* ComboBox8() const { return comboBox8_; }
    QPushButton* SampleButton() const { return sample_; }
    QPushButton* AddButton() const { return add_; }
    TTransitForm* TransitForm() const { return transitForm_; }

    // "Add": the transition from the marked entry to the next one, with the effect the
    // list shows at each step.
    void AddClick();
    // "Sample": shows the sample dialog modally.
    void SampleClick();

private:
    GifManagerPage& page_;
    AppContext& ctx_;
    QComboBox* comboBox8_ = nullptr;
    QPushButton *sample_ = nullptr, *add_ = nullptr;
    TTransitForm* transitForm_ = nullptr;
};

// Fills the page's transition group, connects its commands and creates the sample dialog
// (hidden, a window of the page's top-level window). Calling it again returns the
// controls of the first call.
TransitionGroupControls* InstallTransitionGroup(GifManagerPage& page, AppContext& ctx);

// The controls InstallTransitionGroup made; null before it ran.
TransitionGroupControls* FindTransitionGroup(const GifManagerPage& page);

} // namespace kv
