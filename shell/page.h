// Page: a page of the main window's page control.
#pragma once
#include <QWidget>

namespace kv {

class Page : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // The page became the active one / stopped being it.
    virtual void pageActivated() {}
    virtual void pageDeactivated() {}
    // A tick of the main window's 500 ms enabling timer.
    virtual void enablingTick() {}
    // The main window is closing (the workspace is removed right after).
    virtual void windowClosing() {}
};

} // namespace kv
