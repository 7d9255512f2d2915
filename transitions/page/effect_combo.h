// The transition effect list as both the GIF manager page and the sample dialog show it.
#pragma once

class QComboBox;
class QWidget;

namespace kv {

// A non-editable "effectCombo" holding the effect names in index order, the first chosen.
QComboBox* NewEffectCombo(QWidget* parent);

} // namespace kv
