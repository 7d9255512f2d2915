// ScriptedPrompts: answers every question from the test's queues (or at random, for the
// monkey) and records what was asked.
#include "tests/support/scripted_prompts.h"

#include <algorithm>
#include <cmath>

#include <QDir>
#include <QFileInfo>

namespace kv {

namespace {
// An empty queue gives the fallback, which each prompt sets to its cancel answer.
template <class T>
T Take(QQueue<T>& q, T fallback) {
    return q.isEmpty() ? fallback : q.dequeue();
}
} // namespace

// The question is recorded before any answer, so asked also holds questions answered at random or
// cancelled.
QString ScriptedPrompts::openFile(const QString& caption, const QString& folder, const QString& filter) {
    asked.append({"open", caption});
    lastFolder = folder;
    lastFilter = filter;
    if (random_) {
        const QStringList names = QDir(random_->folder).entryList(QDir::Files);
        // Random mode cancels when the folder has no files, and otherwise one time in three.
        if (names.isEmpty() || random_->pick(3) == 0) return QString();
        return QDir(random_->folder).filePath(names[random_->pick(int(names.size()))]);
    }
    return Take(files, QString());
}

// In random mode each inner openFile records its own "open" and the cancelled picks are dropped,
// so up to three files come back and no "openMany" is recorded.
QStringList ScriptedPrompts::openFiles(const QString& caption, const QString& folder, const QString& filter) {
    if (random_) {
        QStringList chosen;
        for (int i = random_->pick(4); i > 0; --i)
            if (const QString f = openFile(caption, folder, filter); !f.isEmpty()) chosen << f;
        return chosen;
    }
    asked.append({"openMany", caption});
    lastFolder = folder;
    lastFilter = filter;
    return Take(fileLists, QStringList());
}

// A random name is "out<k>-" plus the proposed file name, k in 0 to 3: proposing a/b.gif with k =
// 2 gives <folder>/out2-b.gif, and an empty name gives out2-x.
QString ScriptedPrompts::saveFile(const QString& caption, const QString& proposed, const QString& filter) {
    asked.append({"save", caption});
    lastProposed = proposed;
    lastFilter = filter;
    if (random_) {
        if (random_->pick(3) == 0) return QString();
        const QString name = QFileInfo(proposed).fileName();
        return QDir(random_->folder)
            .filePath(QStringLiteral("out%1-").arg(random_->pick(4)) + (name.isEmpty() ? QStringLiteral("x") : name));
    }
    return Take(files, QString());
}

QString ScriptedPrompts::chooseFolder(const QString& caption, const QString& folder) {
    asked.append({"folder", caption});
    lastFolder = folder;
    if (random_) {
        // Out of four picks: 0 cancels, 1 gives a relative path, and 2 or 3 give a subfolder out0
        // to out2, created first so the folder exists.
        switch (random_->pick(4)) {
        case 0: return QString();
        case 1: return QStringLiteral("relative/folder");
        default: {
            const QString sub = QDir(random_->folder).filePath(QStringLiteral("out%1").arg(random_->pick(3)));
            QDir().mkpath(sub);
            return sub;
        }
        }
    }
    return Take(files, QString());
}

std::optional<Rgb> ScriptedPrompts::chooseColor(Rgb initial) {
    // The initial colour is recorded in hexadecimal; random mode cancels one time in three and
    // otherwise gives any 24-bit colour.
    asked.append({"color", QString::number(initial, 16)});
    if (random_) {
        if (random_->pick(3) == 0) return std::nullopt;
        return Rgb(std::uint32_t(random_->pick(1 << 24)));
    }
    return Take(colors, std::optional<Rgb>());
}

int ScriptedPrompts::chooseItem(const QString& caption, const QStringList& list, int current) {
    asked.append({"item", caption});
    // pick(size + 1) - 1 ranges over -1 to size - 1, with -1 as cancel: three items give -1, 0, 1
    // or 2.
    if (random_) return list.isEmpty() ? -1 : random_->pick(int(list.size()) + 1) - 1;
    return Take(items, -1);
}

std::optional<CompressorChoice> ScriptedPrompts::chooseCompressor(const QList<CompressorOption>& options,
                                                                 const CompressorChoice& initial) {
    asked.append({"compressor", initial.id});
    lastCompressors = options;
    lastOfferedCompressor = initial;
    if (random_) {
        // Cancels when nothing is offered or one time in four; otherwise any offered id with a
        // level from 1 to 100.
        if (options.isEmpty() || random_->pick(4) == 0) return std::nullopt;
        return CompressorChoice{options[random_->pick(int(options.size()))].id, 1 + random_->pick(100)};
    }
    return Take(compressors, std::optional<CompressorChoice>());
}

bool ScriptedPrompts::confirm(const QString& text) {
    asked.append({"confirm", text});
    if (random_) return random_->pick(2) == 0;
    // An empty queue answers No.
    return Take(confirms, false);
}

void ScriptedPrompts::warn(const QString& text) { asked.append({"warn", text}); }
void ScriptedPrompts::error(const QString& text) { asked.append({"error", text}); }
// Recorded under "error" like error(), so texts("error") lists both kinds of error box.
void ScriptedPrompts::errorWithDetails(const QString& text, const QString& details) {
    asked.append({"error", text});
    lastErrorDetails = details;
}

// The default answer is not used: random mode picks any answer offered, and an empty queue gives
// the cancel answer.
int ScriptedPrompts::choose(const QString& text, const QStringList& answers, int, int cancelAnswer) {
    asked.append({"choose", text});
    lastAnswers = answers;
    if (random_) return answers.isEmpty() ? cancelAnswer : random_->pick(int(answers.size()));
    return Take(choices, cancelAnswer);
}

void ScriptedPrompts::message(const QString& text) { asked.append({"message", text}); }

std::optional<double> ScriptedPrompts::askNumber(const QString& caption, const QString&, double, double minimum,
                                                 double maximum, int decimals) {
    asked.append({"number", caption});
    if (random_) {
        if (random_->pick(4) == 0) return std::nullopt;
        // One of 1001 evenly spaced values from minimum to maximum inclusive: 0 to 10 with pick
        // 500 gives 5.0, rounded when decimals is 0.
        const double x = minimum + (maximum - minimum) * random_->pick(1001) / 1000.0;
        return decimals == 0 ? std::round(x) : x;
    }
    const std::optional<double> answer = Take(numbers, std::optional<double>());
    if (!answer) return answer;
    // A queued 250 with a maximum of 100 comes back as 100.
    return std::clamp(*answer, minimum, maximum); // as the dialog's field holds it
}

bool ScriptedPrompts::askSaveOptions(ExportFormat format, const Raster& firstFrame, ExportSettings& settings) {
    asked.append({"saveOptions", QString::fromLatin1(ExportFormatRowOf(format).pageTitle)});
    // Random mode answers OK three times in four but leaves settings as they were.
    if (random_) return random_->pick(4) != 0;
    saveOptionsFrames.append(firstFrame);
    const std::optional<ExportSettings> answer = Take(saveOptions, std::optional<ExportSettings>());
    // An empty queue is Cancel and leaves settings untouched; the previewed frame is kept in
    // either case.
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

// A zero state would stay zero under these shifts, which is why the constructor turns seed 0 into
// 1. A non-positive n gives 0 but still advances the state.
int ScriptedPrompts::Random::pick(int n) {
    // xorshift32: the same answers for the same seed on every machine.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return n > 0 ? int(state % std::uint32_t(n)) : 0;
}

RandomPrompts::RandomPrompts(std::uint32_t seed, QString folder) {
    // A seed of 0 becomes 1, so the generator never starts from zero.
    random_ = std::make_shared<Random>(Random{seed ? seed : 1, std::move(folder)});
}

// Shares the prompts' generator, so the test's own choices and the prompts' answers form one
// sequence from the seed.
int RandomPrompts::pick(int n) { return random_->pick(n); }

} // namespace kv
