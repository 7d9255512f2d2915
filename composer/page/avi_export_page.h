// The "AVI export" page: folder and file browser, AVI parameters and preview.
#pragma once
#include "shell/app_context.h"
#include "shell/page.h"

class QLabel;

namespace kv {

class AviExportPage : public Page {
    Q_OBJECT
public:
    AviExportPage(AppContext& context, QWidget* parent = nullptr);

private:
    AppContext& ctx_;
    QLabel* info1_;
    QLabel* info2_;
};

} // namespace kv
