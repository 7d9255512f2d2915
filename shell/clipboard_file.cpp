// The clipboard's file formats for a saved animation.
#include "shell/clipboard_file.h"

#include "core/errors.h"
#include "shell/command_guard.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace kv {

namespace {

// Whether a PNG's chunks before its image data include acTL (an animated PNG).
bool PngIsAnimated(const QByteArray& bytes) {
    // Walks the PNG chunks after the 8-byte signature. Each chunk is a 4-byte big-endian length, a
    // 4-byte type, the data and a 4-byte CRC, so the next chunk starts 12 + length bytes further
    // on. For example, IHDR with length 13 moves `at` from 8 to 33. The loop needs 8 bytes at `at`
    // so that the type can be read. A buffer that ends before acTL or IDAT is reached gives false.
    for (qsizetype at = 8; at + 8 <= bytes.size();) {
        const QByteArray type = bytes.mid(at + 4, 4);
        if (type == "acTL") return true;
        if (type == "IDAT") return false;
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
        const quint32 length = quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
        at += 12 + qsizetype(length);
    }
    return false;
}

// Only a .png is judged by its bytes; every other type comes from the lower-cased extension alone.
QString MimeTypeOf(const QString& path, const QByteArray& bytes) {
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("png")) return PngIsAnimated(bytes) ? QStringLiteral("image/apng") : QStringLiteral("image/png");
    static const std::pair<const char*, const char*> kTypes[] = {
        {"gif", "image/gif"},       {"webp", "image/webp"},      {"apng", "image/apng"},
        {"mp4", "video/mp4"},       {"webm", "video/webm"},      {"mkv", "video/x-matroska"},
        {"avi", "video/x-msvideo"},
    };
    for (const auto& [e, type] : kTypes)
        if (ext == QLatin1String(e)) return QString::fromLatin1(type);
    return QStringLiteral("application/octet-stream");
}

// Reads the whole file into memory and throws LoadError when it cannot be opened, so callers get
// nothing half-built.
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw LoadError("Cannot open file \"" + path.toStdString() + "\"");
    return f.readAll();
}

} // namespace

// Reads only the first 4096 bytes, and only for a .png. If the open fails, `head` stays empty and
// the file is reported as image/png.
QString AnimationMimeType(const QString& path) {
    QByteArray head;
    if (QFileInfo(path).suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) == 0) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) head = f.read(4096);
    }
    return MimeTypeOf(path, head);
}

// The file is read before the QMimeData is allocated, so a LoadError leaves nothing to free. The
// MIME type is judged from the same first 4096 bytes that AnimationMimeType reads.
QMimeData* FileMimeData(const QString& path) {
    const QByteArray bytes = ReadFile(path);
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    auto* data = new QMimeData;
    data->setUrls({url});
    // The GNOME file managers' list holds the operation word, a newline, then the encoded URL.
    data->setData(QStringLiteral("x-special/gnome-copied-files"), "copy\n" + url.toEncoded());
    data->setData(MimeTypeOf(path, bytes.left(4096)), bytes);
    return data;
}

// The clipboard takes ownership of the QMimeData.
void CopyFileToClipboard(const QString& path) { QGuiApplication::clipboard()->setMimeData(FileMimeData(path)); }

CopyFileAction::CopyFileAction(CommandGuard& commands, QObject* parent) : QAction(parent), commands_(commands) {
    setObjectName(QStringLiteral("copyToClipboardAction"));
    setText(tr("Copy to clipboard"));
    setToolTip(tr("Copy the saved animation to the clipboard as a file"));
    setEnabled(false);
    connect(this, &QAction::triggered, this, [this] {
        // Running through CommandGuard turns a LoadError into an error box. If another command is
        // running, run returns false and nothing is copied.
        commands_.run(BusyCursor::None, [this](CommandScope&) { CopyFileToClipboard(file_); });
    });
}

void CopyFileAction::setFile(const QString& path) {
    file_ = path;
    // An empty path disables the action again.
    setEnabled(!path.isEmpty());
}

} // namespace kv
