// ScriptedPrompts: the UserPrompts of tests. Answers come from queues the test fills;
// every question asked is recorded so a test can check the exact texts.
#pragma once
#include "shell/user_prompts.h"

#include <QList>
#include <QQueue>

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
    QQueue<std::optional<TColor>> colors;
    QQueue<int> items;
    QQueue<bool> confirms;

    QString OpenFile(const QString& caption, const QString& folder, const QString& filter) override;
    QStringList OpenFiles(const QString& caption, const QString& folder, const QString& filter) override;
    QString SaveFile(const QString& caption, const QString& proposed, const QString& filter) override;
    QString ChooseFolder(const QString& caption, const QString& folder) override;
    std::optional<TColor> ChooseColor(TColor initial) override;
    int ChooseItem(const QString& caption, const QStringList& items, int current) override;
    bool Confirm(const QString& text) override;
    void Warn(const QString& text) override;
    void Error(const QString& text) override;
    void Message(const QString& text) override;

    // Texts asked of one kind, in order.
    QStringList Texts(const QString& kind) const;
    // The last proposed name of a save dialog, the last filter, the last folder.
    QString lastProposed, lastFilter, lastFolder;
};

} // namespace kv
