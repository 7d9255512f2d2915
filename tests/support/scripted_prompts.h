// ScriptedPrompts: the UserPrompts of tests. Answers come from queues the test fills;
// every question asked is recorded so a test can check the exact texts.
#pragma once
#include "shell/user_prompts.h"

#include <QList>
#include <QQueue>

#include <cstdint>
#include <memory>

namespace kv {

class ScriptedPrompts : public UserPrompts {
public:
    // One record per question: its kind ("open", "confirm", "warn", "error", ...) and text.
    struct Asked {
        QString kind;
        QString text;
    };
    QList<Asked> asked;

    // Answers, taken in order. An empty queue answers "cancel" (or No).
    QQueue<QString> files;       // OpenFile, SaveFile, ChooseFolder
    QQueue<QStringList> fileLists; // OpenFiles
    QQueue<std::optional<Rgb>> colors;
    QQueue<int> items;
    QQueue<bool> confirms;
    // Answers of choose(), as indexes; an empty queue answers the cancel answer.
    QQueue<int> choices;
    // The answers choose() offered last and the details of the last error box.
    QStringList lastAnswers;
    QString lastErrorDetails;
    // Save-parameters dialog answers: the settings OK writes, or nothing for Cancel.
    // Each question records the page title and the frame it previewed.
    QQueue<std::optional<ExportSettings>> saveOptions;
    QList<Raster> saveOptionsFrames;
    QQueue<std::optional<CompressorChoice>> compressors; // an empty queue cancels
    QQueue<std::optional<double>> numbers; // askNumber; an empty queue cancels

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

    // Texts asked of one kind, in order.
    QStringList texts(const QString& kind) const;
    // The last proposed name of a save dialog, the last filter, the last folder.
    QString lastProposed, lastFilter, lastFolder;
    // What the last compressor choice listed and offered first.
    QList<CompressorOption> lastCompressors;
    CompressorChoice lastOfferedCompressor;

protected:
    // Answers at random instead of from the queues (RandomPrompts).
    struct Random {
        std::uint32_t state;
        QString folder;
        int pick(int n);
    };
    std::shared_ptr<Random> random_;
};

// Answers every question at random from a seeded generator (the monkey test): files and
// folders from `folder` or cancel, Yes or No, any answer offered, OK or Cancel. Questions
// are recorded as ScriptedPrompts records them; the queues are not used.
class RandomPrompts : public ScriptedPrompts {
public:
    RandomPrompts(std::uint32_t seed, QString folder);
    // A number in 0 .. n - 1 from the same generator.
    int pick(int n);
};

} // namespace kv
