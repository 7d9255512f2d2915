// ScriptedPrompts: answers every question from the test's queues and records what was asked.
#include "tests/support/scripted_prompts.h"

#include <QDir>
#include <QFileInfo>

namespace kv {

namespace {
template <class T>
T Take(QQueue<T>& q, T fallback) {
    return q.isEmpty() ? fallback : q.dequeue();
}
} // namespace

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
    asked.append({"color", QString::number(initial, 16)});
    return Take(colors, std::optional<Rgb>());
}

int ScriptedPrompts::chooseItem(const QString& caption, const QStringList& list, int current) {
    asked.append({"item", caption});
    return Take(items, -1);
}

std::optional<CompressorChoice> ScriptedPrompts::chooseCompressor(const QList<CompressorOption>& options,
                                                                 const CompressorChoice& initial) {
    asked.append({"compressor", initial.id});
    lastCompressors = options;
    lastOfferedCompressor = initial;
    return Take(compressors, std::optional<CompressorChoice>());
}

bool ScriptedPrompts::confirm(const QString& text) {
    asked.append({"confirm", text});
    return Take(confirms, false);
}

void ScriptedPrompts::warn(const QString& text) { asked.append({"warn", text}); }
void ScriptedPrompts::error(const QString& text) { asked.append({"error", text}); }
void ScriptedPrompts::errorWithDetails(const QString& text, const QString& details) {
    asked.append({"error", text});
    lastErrorDetails = details;
}

int ScriptedPrompts::choose(const QString& text, const QStringList& answers, int, int cancelAnswer) {
    asked.append({"choose", text});
    lastAnswers = answers;
    return Take(choices, cancelAnswer);
}

void ScriptedPrompts::message(const QString& text) { asked.append({"message", text}); }

bool ScriptedPrompts::askSaveOptions(ExportFormat format, const Raster& firstFrame, ExportSettings& settings) {
    asked.append({"saveOptions", QString::fromLatin1(ExportFormatRowOf(format).pageTitle)});
    saveOptionsFrames.append(firstFrame);
    const std::optional<ExportSettings> answer = Take(saveOptions, std::optional<ExportSettings>());
    if (!answer) return false;
    settings = *answer;
    return true;
}

QStringList ScriptedPrompts::texts(const QString& kind) const {
    QStringList out;
    for (const auto& a : asked)
        if (a.kind == kind) out << a.text;
    return out;
}

int RandomPrompts::pick(int n) {
    // xorshift32: the same answers for the same seed on every machine.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return n > 0 ? int(state_ % std::uint32_t(n)) : 0;
}

QString RandomPrompts::openFile(const QString& caption, const QString&, const QString&) {
    asked.append({QStringLiteral("open"), caption});
    const QStringList names = QDir(folder_).entryList(QDir::Files);
    if (names.isEmpty() || pick(3) == 0) return QString();
    return QDir(folder_).filePath(names[pick(int(names.size()))]);
}

QStringList RandomPrompts::openFiles(const QString& caption, const QString& folder, const QString& filter) {
    QStringList files;
    for (int i = pick(4); i > 0; --i)
        if (const QString f = openFile(caption, folder, filter); !f.isEmpty()) files << f;
    return files;
}

QString RandomPrompts::saveFile(const QString& caption, const QString& proposed, const QString&) {
    asked.append({QStringLiteral("save"), caption});
    if (pick(3) == 0) return QString();
    const QString name = QFileInfo(proposed).fileName();
    return QDir(folder_).filePath(QStringLiteral("out%1-").arg(pick(4)) + (name.isEmpty() ? QStringLiteral("x") : name));
}

QString RandomPrompts::chooseFolder(const QString& caption, const QString&) {
    asked.append({QStringLiteral("folder"), caption});
    switch (pick(4)) {
    case 0: return QString();
    case 1: return QStringLiteral("relative/folder");
    default: {
        const QString sub = QDir(folder_).filePath(QStringLiteral("out%1").arg(pick(3)));
        QDir().mkpath(sub);
        return sub;
    }
    }
}

std::optional<Rgb> RandomPrompts::chooseColor(Rgb) {
    if (pick(3) == 0) return std::nullopt;
    return Rgb(std::uint32_t(pick(1 << 24)));
}

int RandomPrompts::chooseItem(const QString&, const QStringList& items, int) {
    return items.isEmpty() ? -1 : pick(int(items.size()) + 1) - 1;
}

std::optional<CompressorChoice> RandomPrompts::chooseCompressor(const QList<CompressorOption>& options,
                                                               const CompressorChoice&) {
    if (options.isEmpty() || pick(4) == 0) return std::nullopt;
    return CompressorChoice{options[pick(int(options.size()))].id, 1 + pick(100)};
}

bool RandomPrompts::confirm(const QString& text) {
    asked.append({QStringLiteral("confirm"), text});
    return pick(2) == 0;
}

int RandomPrompts::choose(const QString& text, const QStringList& answers, int, int cancelAnswer) {
    asked.append({QStringLiteral("choose"), text});
    return answers.isEmpty() ? cancelAnswer : pick(int(answers.size()));
}

bool RandomPrompts::askSaveOptions(ExportFormat, const Raster&, ExportSettings&) { return pick(4) != 0; }

} // namespace kv
