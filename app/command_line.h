// The kelvora program's command line: the help and version texts, and the files named at
// start, sorted by the page that takes each one.
#pragma once
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace kv {

class MainWindow;

// "kelvora VERSION".
std::string VersionText();
// What `kelvora --help` prints; the manual page kelvora(1) is made from it.
std::string CommandLineHelp();

// What the arguments before Qt's own options are taken out ask for.
enum class StartRequest { Run, Help, Version };
// Looks for --help/-h and --version/-v before a "--"; argv[0] is the program.
StartRequest RequestOf(int argc, char** argv);

// The files named on the command line (after QApplication took Qt's own options).
struct StartFiles {
    QString video;          // the first file that is no picture: opened on the Video page
    QStringList frames;     // GIFs (imported) and pictures (added), in the order given
    QStringList ignored;    // further videos: one video is open at a time
    QString badOption;      // an argument starting with "-" that is no option of ours
};
// `arguments` without the program's name.
StartFiles SortStartFiles(const QStringList& arguments);

// Opens the files on their pages: the video on "Video", then the frames on "GIF manager".
void OpenStartFiles(MainWindow& window, const StartFiles& files);

} // namespace kv
