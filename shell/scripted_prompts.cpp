// ScriptedPrompts: answers every question from the test's queues and records what was asked.
#include "shell/scripted_prompts.h"

namespace kv {

namespace {
// Gives the front answer, or the fallback once the test's queue runs out, so an unscripted
// question gets a cancel-like answer.
template <class T>
T Take(QQueue<T>& q, T fallback) {
    return q.isEmpty() ? fallback : q.dequeue();
}
} // namespace

// The files queue is shared with saveFile and chooseFolder, so answers are used in call order
// whatever the dialog.
QString ScriptedPrompts::openFile(const QString& caption, const QString& folder, const QString& filter) {
    asked.append({"open", caption});
    lastFolder = folder;
    lastFilter = filter;
    return Take(files, QString());
}

QStringList ScriptedPrompts::openFiles(const QString& caption, const QString& folder, const QString& filter) {
    asked.append({"openMany", caption});
    lastFolder = folder;
    lastFilter = filter;
    // An empty queue answers with an empty list.
    return Take(fileLists, QStringList());
}

QString ScriptedPrompts::saveFile(const QString& caption, const QString& proposed, const QString& filter) {
    asked.append({"save", caption});
    lastProposed = proposed;
    lastFilter = filter;
    return Take(files, QString());
}

QString ScriptedPrompts::chooseFolder(const QString& caption, const QString& folder) {
    asked.append({"folder", caption});
    lastFolder = folder;
    return Take(files, QString());
}

std::optional<Rgb> ScriptedPrompts::chooseColor(Rgb initial) {
    // The initial colour is recorded as hex text, so 255 is recorded as "ff".
    asked.append({"color", QString::number(initial, 16)});
    return Take(colors, std::optional<Rgb>());
}

int ScriptedPrompts::chooseItem(const QString& caption, const QStringList& list, int current) {
    asked.append({"item", caption});
    // The list and current index are ignored; an empty queue answers -1.
    return Take(items, -1);
}

std::optional<CompressorChoice> ScriptedPrompts::chooseCompressor(const QList<CompressorOption>& options,
                                                                 const CompressorChoice& initial) {
    // The compressor's id is recorded as the text, and the offered options and initial choice are
    // kept for later checks.
    asked.append({"compressor", initial.id});
    lastCompressors = options;
    lastOfferedCompressor = initial;
    return Take(compressors, std::optional<CompressorChoice>());
}

bool ScriptedPrompts::confirm(const QString& text) {
    asked.append({"confirm", text});
    // An empty queue answers No.
    return Take(confirms, false);
}

void ScriptedPrompts::warn(const QString& text) { asked.append({"warn", text}); }
void ScriptedPrompts::error(const QString& text) { asked.append({"error", text}); }
// This is recorded under "error" just as error() is, so texts("error") lists both; the details are
// kept apart.
void ScriptedPrompts::errorWithDetails(const QString& text, const QString& details) {
    asked.append({"error", text});
    lastErrorDetails = details;
}

// The default answer is ignored; an empty queue gives cancelAnswer.
int ScriptedPrompts::choose(const QString& text, const QStringList& answers, int, int cancelAnswer) {
    asked.append({"choose", text});
    lastAnswers = answers;
    return Take(choices, cancelAnswer);
}

void ScriptedPrompts::message(const QString& text) { asked.append({"message", text}); }

// Each first frame is appended. settings changes only when an answer is queued; otherwise it
// returns false and settings is left as it was.
bool ScriptedPrompts::askSaveOptions(ExportFormat format, const Raster& firstFrame, ExportSettings& settings) {
    asked.append({"saveOptions", QString::fromLatin1(ExportFormatRowOf(format).pageTitle)});
    saveOptionsFrames.append(firstFrame);
    const std::optional<ExportSettings> answer = Take(saveOptions, std::optional<ExportSettings>());
    if (!answer) return false;
    settings = *answer;
    return true;
}

// Collects the texts of one kind in the order they were asked.
QStringList ScriptedPrompts::texts(const QString& kind) const {
    QStringList out;
    for (const auto& a : asked)
        if (a.kind == kind) out << a.text;
    return out;
}

} // namespace kv
