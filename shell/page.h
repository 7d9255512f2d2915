// TPage: a page of the main window's page control.
#pragma once
#include <QWidget>

namespace kv {

class TPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // The page became the active one / stopped being it.
    virtual void PageActivated() {}
    virtual void PageDeactivated() {}
    // A tick of the main window's 500 ms enabling timer.
    virtual void EnablingTick() {}
    // The main window is closing (the workspace is removed right after).
    virtual void WindowClosing() {}
};

} // namespace kv
