// A saved animation put on the clipboard as a file, so that it pastes into a chat, a
// browser upload or a file manager: its URL (text/uri-list, and the GNOME file managers'
// own list) and its bytes under the file's own MIME type.
#pragma once
#include <QAction>
#include <QString>

class QMimeData;

namespace kv {

class CommandGuard;

// The MIME type of an animation file Kelvora writes, by extension (a .png holding an
// animation control chunk is image/apng); "application/octet-stream" for anything else.
QString AnimationMimeType(const QString& path);

// The clipboard contents for `path`; raises LoadError when the file cannot be read.
QMimeData* FileMimeData(const QString& path);

// Replaces the clipboard's contents with `path` as a file (FileMimeData).
void CopyFileToClipboard(const QString& path);

// "Copy to clipboard": copies the file last set (the animation just saved); disabled
// until one is set. Runs as a command, so a file that went away shows an error box.
class CopyFileAction : public QAction {
    Q_OBJECT
public:
    CopyFileAction(CommandGuard& commands, QObject* parent = nullptr);
    void setFile(const QString& path);
    QString file() const { return file_; }

private:
    CommandGuard& commands_;
    QString file_;
};

} // namespace kv
