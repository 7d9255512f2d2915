// Accessible names: derived from what a sighted user reads beside the control.
#include "shell/accessible_names.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QSet>

#include <functional>

namespace kv {

namespace {

bool Interactive(QAccessible::Role role) {
    switch (role) {
    case QAccessible::Button:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::Dial:
    case QAccessible::EditableText:
    case QAccessible::PageTab:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::MenuItem:
        return true;
    default:
        return false;
    }
}

// Visits every interface under `root` as the accessibility tree has it.
void Walk(QAccessibleInterface* iface, const std::function<void(QAccessibleInterface*)>& visit, int depth = 0) {
    if (!iface || depth > 64) return;
    visit(iface);
    const int n = iface->childCount();
    for (int i = 0; i < n; ++i) Walk(iface->child(i), visit, depth + 1);
}

bool Unnamed(QAccessibleInterface* iface) {
    return Interactive(iface->role()) && iface->text(QAccessible::Name).trimmed().isEmpty();
}

// The layout that holds `w` directly, and w's index in it.
QLayout* HoldingLayout(QLayout* layout, QWidget* w, int& index) {
    if (!layout) return nullptr;
    if ((index = layout->indexOf(w)) >= 0) return layout;
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout* inner = layout->itemAt(i)->layout())
            if (QLayout* found = HoldingLayout(inner, w, index)) return found;
    return nullptr;
}

QLabel* LabelAt(QLayoutItem* item) {
    QLabel* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
    if (!label || label->text().trimmed().isEmpty()) return nullptr;
    return label;
}

// A label the user reads as the control's caption: left of it in a grid (or above it),
// or just before it in a row or column.
QLabel* CaptionOf(QWidget* w) {
    QWidget* parent = w->parentWidget();
    int index = -1;
    QLayout* layout = parent ? HoldingLayout(parent->layout(), w, index) : nullptr;
    if (!layout) return nullptr;
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        int row, column, rows, columns;
        grid->getItemPosition(index, &row, &column, &rows, &columns);
        if (column > 0)
            if (QLabel* l = LabelAt(grid->itemAtPosition(row, column - 1))) return l;
        if (row > 0) return LabelAt(grid->itemAtPosition(row - 1, column));
        return nullptr;
    }
    return index > 0 ? LabelAt(layout->itemAt(index - 1)) : nullptr;
}

QString Flat(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.remove(QLatin1Char('&')).simplified();
}

void Name(QWidget* w) {
    if (QLabel* caption = CaptionOf(w)) {
        // A caption names one control as its buddy; a second control beside it (the value
        // field of a slider) is read with the same words.
        if (!caption->buddy()) caption->setBuddy(w);
        else w->setAccessibleName(Flat(caption->text()));
        if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w); iface && !Unnamed(iface)) return;
    }
    QString name = Flat(w->toolTip());
    // The list a combo box drops down is read with the combo box's name.
    // (It lives in a popup window whose parent is the combo box.)
    int up = 0;
    for (QWidget* p = w->parentWidget(); name.isEmpty() && p && up < 3; p = p->parentWidget(), ++up)
        if (auto* combo = qobject_cast<QComboBox*>(p)) {
            const QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(combo);
            name = combo->accessibleName().isEmpty() ? Flat(combo->toolTip()) : combo->accessibleName();
            if (name.isEmpty() && iface) name = iface->text(QAccessible::Name);
            if (name.isEmpty()) name = QCoreApplication::translate("kv::AccessibleNames", "Choices");
        }
    if (name.isEmpty())
        if (auto* edit = qobject_cast<QLineEdit*>(w)) name = Flat(edit->placeholderText());
    for (QWidget* p = w->parentWidget(); name.isEmpty() && p && !p->isWindow(); p = p->parentWidget())
        if (auto* group = qobject_cast<QGroupBox*>(p)) name = Flat(group->title());
    if (!name.isEmpty()) w->setAccessibleName(name);
}

} // namespace

void NameControls(QWidget* window) {
    QList<QPointer<QWidget>> unnamed;
    Walk(QAccessible::queryAccessibleInterface(window), [&](QAccessibleInterface* iface) {
        if (Unnamed(iface))
            if (auto* w = qobject_cast<QWidget*>(iface->object()); w && iface->object() != window) unnamed << w;
    });
    for (const QPointer<QWidget>& w : unnamed)
        if (w) Name(w);
}

QStringList UnnamedControls(QWidget* window) {
    QStringList lines;
    Walk(QAccessible::queryAccessibleInterface(window), [&](QAccessibleInterface* iface) {
        if (!Unnamed(iface)) return;
        QObject* o = iface->object();
        QString where;
        for (QObject* p = o ? o->parent() : nullptr; p; p = p->parent())
            if (!p->objectName().isEmpty()) {
                where = p->objectName();
                break;
            }
        lines << QStringLiteral("role %1 %2 (%3) in %4")
                     .arg(int(iface->role()))
                     .arg(o ? o->objectName() : QString(), o ? QString::fromLatin1(o->metaObject()->className()) : QString(),
                          where);
    });
    return lines;
}

namespace {
class NameOnShow : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->isWindow()) NameControls(w);
        }
        return false;
    }
};
} // namespace

void NameControlsOfEveryWindow() {
    static QPointer<QObject> installed;
    if (installed || !qApp) return;
    installed = new NameOnShow(qApp);
    qApp->installEventFilter(installed);
}

} // namespace kv
