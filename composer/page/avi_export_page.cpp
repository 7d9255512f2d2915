#include "composer/page/avi_export_page.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kv {

AviExportPage::AviExportPage(AppContext& context, QWidget* parent) : Page(parent), ctx_(context) {
    auto* v = new QVBoxLayout(this);
    // The two information labels start blank and visible.
    info1_ = new QLabel(QString(), this);
    info2_ = new QLabel(QString(), this);
    v->addWidget(info1_);
    v->addWidget(info2_);
    v->addStretch(1);
}

} // namespace kv
