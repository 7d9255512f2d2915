#include "shell/scripted_prompts.h"

namespace kv {

namespace {
template <class T>
T Take(QQueue<T>& q, T fallback) {
    return q.isEmpty() ? fallback : q.dequeue();
}
} // namespace

QString ScriptedPrompts::OpenFile(const QString& caption, const QString& folder, const QString& filter) {
    asked.append({"open", caption});
    lastFolder = folder;
    lastFilter = filter;
    return Take(files, QString());
}

QStringList ScriptedPrompts::OpenFiles(const QString& caption, const QString& folder, const QString& filter) {
    asked.append({"openMany", caption});
    lastFolder = folder;
    lastFilter = filter;
    return Take(fileLists, QStringList());
}

QString ScriptedPrompts::SaveFile(const QString& caption, const QString& proposed, const QString& filter) {
    asked.append({"save", caption});
    lastProposed = proposed;
    lastFilter = filter;
    return Take(files, QString());
}

QString ScriptedPrompts::ChooseFolder(const QString& caption, const QString& folder) {
    asked.append({"folder", caption});
    lastFolder = folder;
    return Take(files, QString());
}

std::optional<TColor> ScriptedPrompts::ChooseColor(TColor initial) {
    asked.append({"color", QString::number(initial, 16)});
    return Take(colors, std::optional<TColor>());
}

int ScriptedPrompts::ChooseItem(const QString& caption, const QStringList& list, int current) {
    asked.append({"item", caption});
    return Take(items, -1);
}

bool ScriptedPrompts::Confirm(const QString& text) {
    asked.append({"confirm", text});
    return Take(confirms, false);
}

void ScriptedPrompts::Warn(const QString& text) { asked.append({"warn", text}); }
void ScriptedPrompts::Error(const QString& text) { asked.append({"error", text}); }
void ScriptedPrompts::Message(const QString& text) { asked.append({"message", text}); }

QStringList ScriptedPrompts::Texts(const QString& kind) const {
    QStringList out;
    for (const auto& a : asked)
        if (a.kind == kind) out << a.text;
    return out;
}

} // namespace kv
