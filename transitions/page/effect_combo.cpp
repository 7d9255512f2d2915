// The transition effect list, filled from the effect table.
#include "transitions/page/effect_combo.h"

#include "transitions/effect_list.h"

#include <QComboBox>

#include <string_view>

namespace kv {

QComboBox* NewEffectCombo(QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("effectCombo"));
    for (std::string_view name : kTransitionEffectNames)
        combo->addItem(QString::fromLatin1(name.data(), qsizetype(name.size())));
    combo->setEditable(false);
    combo->setMaxVisibleItems(20);
    combo->setCurrentIndex(0);
    return combo;
}

} // namespace kv
