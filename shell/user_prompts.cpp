// The Qt dialogs behind UserPrompts: file, folder, colour and list choices, confirmations
// and message boxes.
#include "shell/user_prompts.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace kv {

namespace {
// When the application has no name, a fixed title is used.
QString Title() { return QApplication::applicationName().isEmpty() ? QStringLiteral("Kelvora 7.0") : QApplication::applicationName(); }
} // namespace

QString QtUserPrompts::openFile(const QString& caption, const QString& folder, const QString& filter) {
    return QFileDialog::getOpenFileName(parent_, caption, folder, filter);
}

QStringList QtUserPrompts::openFiles(const QString& caption, const QString& folder, const QString& filter) {
    return QFileDialog::getOpenFileNames(parent_, caption, folder, filter);
}

QString QtUserPrompts::saveFile(const QString& caption, const QString& proposed, const QString& filter) {
    return QFileDialog::getSaveFileName(parent_, caption, proposed, filter);
}

QString QtUserPrompts::chooseFolder(const QString& caption, const QString& folder) {
    return QFileDialog::getExistingDirectory(parent_, caption, folder);
}

std::optional<Rgb> QtUserPrompts::chooseColor(Rgb initial) {
    const QColor c = QColorDialog::getColor(QColor(RedOf(initial), GreenOf(initial), BlueOf(initial)), parent_);
    // A cancelled colour dialog returns an invalid colour, which becomes nullopt.
    if (!c.isValid()) return std::nullopt;
    return MakeRgb(std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue()));
}

int QtUserPrompts::chooseItem(const QString& caption, const QStringList& items, int current) {
    bool ok = false;
    // A negative `current` starts at the first item; the list cannot be edited, and the caption
    // doubles as the label.
    const QString s = QInputDialog::getItem(parent_, caption, caption, items, std::max(0, current), false, &ok);
    // The index is found from the chosen text, so when two names are the same the first of them is
    // returned.
    return ok ? int(items.indexOf(s)) : -1;
}

std::optional<CompressorChoice> QtUserPrompts::chooseCompressor(const QList<CompressorOption>& options,
                                                               const CompressorChoice& initial) {
    // A dialog handed in through setCompressorDialog takes precedence; otherwise the options are
    // offered as a plain list of names.
    if (compressorDialog_) return compressorDialog_(parent_, options, initial);
    QStringList names;
    int current = 0;
    for (int i = 0; i < options.size(); ++i) {
        names << options[i].name;
        // Starts on the option whose id matches `initial`; with no match it starts on the first,
        // and with duplicate ids on the last match.
        if (options[i].id == initial.id) current = i;
    }
    const int chosen = chooseItem(QStringLiteral("Video compression"), names, current);
    if (chosen < 0) return std::nullopt;
    // The list cannot ask for a quality, so the initial one is kept.
    return CompressorChoice{options[chosen].id, initial.quality};
}

bool QtUserPrompts::confirm(const QString& text) {
    return QMessageBox::question(parent_, QStringLiteral("Confirm"), text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

void QtUserPrompts::warn(const QString& text) {
    QMessageBox::warning(parent_, QStringLiteral("Warning"), text, QMessageBox::Yes);
}

void QtUserPrompts::error(const QString& text) { QMessageBox::critical(parent_, QStringLiteral("Error"), text); }

void QtUserPrompts::errorWithDetails(const QString& text, const QString& details) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Ok, parent_);
    box.setDetailedText(details);
    box.exec();
}

int QtUserPrompts::choose(const QString& text, const QStringList& answers, int defaultAnswer, int cancelAnswer) {
    QMessageBox box(QMessageBox::Question, Title(), text, QMessageBox::NoButton, parent_);
    QList<QAbstractButton*> buttons;
    for (int i = 0; i < answers.size(); ++i) {
        // The cancel answer gets RejectRole even if it is also the default; the default gets
        // AcceptRole, and every other answer gets DestructiveRole.
        const QMessageBox::ButtonRole role = i == cancelAnswer    ? QMessageBox::RejectRole
                                             : i == defaultAnswer ? QMessageBox::AcceptRole
                                                                  : QMessageBox::DestructiveRole;
        buttons << box.addButton(answers[i], role);
    }
    // An index out of range leaves the box with no default button, and at 596 with no escape
    // button.
    if (defaultAnswer >= 0 && defaultAnswer < buttons.size())
        box.setDefaultButton(static_cast<QPushButton*>(buttons[defaultAnswer]));
    if (cancelAnswer >= 0 && cancelAnswer < buttons.size()) box.setEscapeButton(buttons[cancelAnswer]);
    box.exec();
    // If no button of ours was clicked, indexOf gives -1, and the cancel answer is returned.
    const int chosen = int(buttons.indexOf(box.clickedButton()));
    return chosen >= 0 ? chosen : cancelAnswer;
}

void QtUserPrompts::message(const QString& text) { QMessageBox::information(parent_, Title(), text); }

std::optional<double> QtUserPrompts::askNumber(const QString& caption, const QString& label, double value,
                                               double minimum, double maximum, int decimals) {
    bool ok = false;
    // `ok` is false on Cancel, which gives nullopt whatever value the dialog returns.
    const double chosen = QInputDialog::getDouble(parent_, caption, label, value, minimum, maximum, decimals, &ok);
    return ok ? std::optional<double>(chosen) : std::nullopt;
}

bool QtUserPrompts::askSaveOptions(ExportFormat format, const Raster& firstFrame, ExportSettings& settings) {
    // Until a dialog has been set, this returns false and leaves `settings` alone, just as a
    // Cancel would.
    return saveOptionsDialog_ && saveOptionsDialog_(parent_, format, firstFrame, settings);
}

} // namespace kv
