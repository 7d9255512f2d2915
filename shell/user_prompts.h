// Every question the program asks the user passes through UserPrompts, so that a test
// can answer it: file, folder, colour and list choices, confirmations, warnings, errors.
#pragma once
#include "core/raster.h"
#include "core/rgb.h"
#include "export/export_settings.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace kv {

// One compressor as the AVI export's compressor choice lists it.
struct CompressorOption {
    QString id;   // the writer's name for it
    QString name; // what the user reads
    bool hasQuality = false; // takes a quality 1..100
};

// The compressor chosen, with its quality (ignored when it takes none).
struct CompressorChoice {
    QString id;
    int quality = 75;
};

class UserPrompts {
public:
    virtual ~UserPrompts() = default;

    // Open dialog; empty when cancelled. `filter` in Qt's "Name (*.a *.b);;..." form.
    virtual QString openFile(const QString& caption, const QString& folder, const QString& filter) = 0;
    // Multi-selection open dialog; empty when cancelled.
    virtual QStringList openFiles(const QString& caption, const QString& folder, const QString& filter) = 0;
    // Save dialog proposing `proposed` (a name or a full path); empty when cancelled.
    virtual QString saveFile(const QString& caption, const QString& proposed, const QString& filter) = 0;
    // Folder browser; empty when cancelled.
    virtual QString chooseFolder(const QString& caption, const QString& folder) = 0;
    // Colour dialog starting at `initial`; nothing when cancelled.
    virtual std::optional<Rgb> chooseColor(Rgb initial) = 0;
    // Picks one of `items` (e.g. a compressor); -1 when cancelled.
    virtual int chooseItem(const QString& caption, const QStringList& items, int current) = 0;
    // The AVI compressor and its quality, starting at `initial`; nothing when cancelled.
    virtual std::optional<CompressorChoice> chooseCompressor(const QList<CompressorOption>& options,
                                                             const CompressorChoice& initial) = 0;
    // Confirmation with Yes and No; true on Yes.
    virtual bool confirm(const QString& text) = 0;
    // Input warning with a single Yes button.
    virtual void warn(const QString& text) = 0;
    // Error box with an OK button (what the command guard shows for a failing command).
    virtual void error(const QString& text) = 0;
    // Error box whose `details` (e.g. a library's own reason) are shown on request.
    virtual void errorWithDetails(const QString& text, const QString& details) = 0;
    // A question with answers of its own ("Save", "Discard", "Cancel"). Returns the index
    // of the answer chosen: `defaultAnswer` is the default button, `cancelAnswer` what
    // Escape or closing the box answers.
    virtual int choose(const QString& text, const QStringList& answers, int defaultAnswer, int cancelAnswer) = 0;
    // Plain message box with text and an OK button.
    virtual void message(const QString& text) = 0;
    // A number from `minimum` to `maximum` with `decimals` places, starting at `value`
    // (a delay, a factor, a threshold); nothing when cancelled.
    virtual std::optional<double> askNumber(const QString& caption, const QString& label, double value,
                                            double minimum, double maximum, int decimals) = 0;
    // The save-parameters dialog showing only `format`'s page, previewing `firstFrame`.
    // On OK it writes that page's fields into `settings` and returns true; on Cancel it
    // leaves `settings` alone and returns false.
    virtual bool askSaveOptions(ExportFormat format, const Raster& firstFrame, ExportSettings& settings) = 0;
};

// Shows the save-parameters dialog; the dialog lives above this layer, so the window
// that owns it hands it in.
using SaveOptionsDialogFn =
    std::function<bool(QWidget* parent, ExportFormat format, const Raster& firstFrame, ExportSettings& settings)>;

// The real dialogs, parented to `parent`.
class QtUserPrompts : public UserPrompts {
public:
    explicit QtUserPrompts(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }

    QString openFile(const QString& caption, const QString& folder, const QString& filter) override;
    QStringList openFiles(const QString& caption, const QString& folder, const QString& filter) override;
    QString saveFile(const QString& caption, const QString& proposed, const QString& filter) override;
    QString chooseFolder(const QString& caption, const QString& folder) override;
    std::optional<Rgb> chooseColor(Rgb initial) override;
    int chooseItem(const QString& caption, const QStringList& items, int current) override;
    std::optional<CompressorChoice> chooseCompressor(const QList<CompressorOption>& options,
                                                     const CompressorChoice& initial) override;
    bool confirm(const QString& text) override;
    void warn(const QString& text) override;
    void error(const QString& text) override;
    void errorWithDetails(const QString& text, const QString& details) override;
    int choose(const QString& text, const QStringList& answers, int defaultAnswer, int cancelAnswer) override;
    void message(const QString& text) override;
    std::optional<double> askNumber(const QString& caption, const QString& label, double value, double minimum,
                                    double maximum, int decimals) override;
    bool askSaveOptions(ExportFormat format, const Raster& firstFrame, ExportSettings& settings) override;
    void setSaveOptionsDialog(SaveOptionsDialogFn dialog) { saveOptionsDialog_ = std::move(dialog); }

    // The compressor dialog lives with the AVI page, above this layer; until one is set
    // the choice is a plain list of names.
    using CompressorDialog = std::function<std::optional<CompressorChoice>(
        QWidget* parent, const QList<CompressorOption>& options, const CompressorChoice& initial)>;
    void setCompressorDialog(CompressorDialog dialog) { compressorDialog_ = std::move(dialog); }

private:
    QWidget* parent_;
    SaveOptionsDialogFn saveOptionsDialog_;
    CompressorDialog compressorDialog_;
};

} // namespace kv
