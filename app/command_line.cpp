// The kelvora program's command line: help and version texts, and the files opened at start.
#include "app/command_line.h"

#include "app/main_window.h"
#include "composer/page/gif_manager_page.h"
#include "formats/picture_formats.h"
#include "video/page/video_page.h"

#include <QTabWidget>
#include <cstring>

#ifndef KELVORA_VERSION
// When the build defines no KELVORA_VERSION, the version text reads "kelvora unknown".
#define KELVORA_VERSION "unknown"
#endif

namespace kv {

std::string VersionText() { return std::string("kelvora ") + KELVORA_VERSION; }

std::string CommandLineHelp() {
    return "usage: kelvora [options] [FILE...]\n"
           "Turns videos, screen recordings and pictures into looping animated GIFs, AVI clips\n"
           "and numbered still images.\n"
           "\n"
           "files:\n"
           "  VIDEO              opened on the Video page (the first video named; any format FFmpeg reads)\n"
           "  GIF                its frames imported into the animation on the GIF manager page\n"
           "  PICTURE            added to the animation on the GIF manager page, in the order given\n"
           "\n"
           "options:\n"
           "  -h, --help         print this help and exit\n"
           "  -v, --version      print the version and exit\n"
           "  --                 every argument after it is a file\n"
           "\n"
           "Qt's own options (for example -platform offscreen or -style fusion) are accepted too.\n"
           "'kelvora-cli --help' lists the commands that do the same work without windows.\n";
}

// Only arguments before the first "--" are looked at, and the first help or version flag met
// decides. For example, "kelvora -v -h" asks for the version, and "kelvora -- -h" runs the program
// with "-h" as a file.
StartRequest RequestOf(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--")) break;
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) return StartRequest::Help;
        if (!std::strcmp(argv[i], "--version") || !std::strcmp(argv[i], "-v")) return StartRequest::Version;
    }
    return StartRequest::Run;
}

StartFiles SortStartFiles(const QStringList& arguments) {
    StartFiles files;
    bool optionsEnded = false;
    for (const QString& a : arguments) {
        // Only the first "--" ends the options. A second "--" after it falls through to the file
        // branches and is sorted like any other file name.
        if (!optionsEnded && a == QLatin1String("--")) {
            optionsEnded = true;
        } else if (!optionsEnded && a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            if (files.badOption.isEmpty()) files.badOption = a;
        } else if (a.isEmpty()) {
            continue;
        } else if (PictureFormatOf(a.toStdString()) != PictureFormat::None) {
            files.frames << a;
        } else if (files.video.isEmpty()) {
            files.video = a;
        } else {
            files.ignored << a;
        }
    }
    return files;
}

void OpenStartFiles(MainWindow& window, const StartFiles& files) {
    if (!files.video.isEmpty()) {
        // Index 0 is the Video tab and index 2 the GIF manager tab, in the order MainWindow adds
        // them. With both a video and frames, the GIF manager page is the one left showing.
        window.pages()->setCurrentIndex(0);
        window.video()->OpenDroppedFile(files.video);
    }
    if (!files.frames.isEmpty()) {
        window.pages()->setCurrentIndex(2);
        window.gifManager()->addDroppedFiles(files.frames);
    }
}

} // namespace kv
