#include "shell/user_prompts.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace kv {

namespace {
QString Title() { return QApplication::applicationName().isEmpty() ? QStringLiteral("Kelvora 7.0") : QApplication::applicationName(); }
} // namespace

QString QtUserPrompts::OpenFile(const QString& caption, const QString& folder, const QString& filter) {
    return QFileDialog::getOpenFileName(parent_, caption, folder, filter);
}

QStringList QtUserPrompts::OpenFiles(const QString& caption, const QString& folder, const QString& filter) {
    return QFileDialog::getOpenFileNames(parent_, caption, folder, filter);
}

QString QtUserPrompts::SaveFile(const QString& caption, const QString& proposed, const QString& filter) {
    return QFileDialog::getSaveFileName(parent_, caption, proposed, filter);
}

QString QtUserPrompts::ChooseFolder(const QString& caption, const QString& folder) {
    return QFileDialog::getExistingDirectory(parent_, caption, folder);
}

std::optional<TColor> QtUserPrompts::ChooseColor(TColor initial) {
    const QColor c = QColorDialog::getColor(QColor(GetRValue(initial), GetGValue(initial), GetBValue(initial)), parent_);
    if (!c.isValid()) return std::nullopt;
    return RGB(std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue()));
}

int QtUserPrompts::ChooseItem(const QString& caption, const QStringList& items, int current) {
    bool ok = false;
    const QString s = QInputDialog::getItem(parent_, caption, caption, items, std::max(0, current), false, &ok);
    return ok ? int(items.indexOf(s)) : -1;
}

bool QtUserPrompts::Confirm(const QString& text) {
    return QMessageBox::question(parent_, QStringLiteral("Confirm"), text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

void QtUserPrompts::Warn(const QString& text) {
    QMessageBox::warning(parent_, QStringLiteral("Warning"), text, QMessageBox::Yes);
}

void QtUserPrompts::Error(const QString& text) { QMessageBox::critical(parent_, QStringLiteral("Error"), text); }

void QtUserPrompts::Message(const QString& text) { QMessageBox::information(parent_, Title(), text); }

} // namespace kv
