// AppContext: what the main window hands to every page and dialog: the workspace, the
// prompts, the command guard, the session state, the work image's input/output object,
// the captured-frames strip, the window services, the job runner and the undo stack.
#pragma once
#include <QString>

class QUndoStack;

namespace kv {

class Workspace;
class UserPrompts;
class CommandGuard;
struct SessionState;
class PictureLoader;
class CapturedStrip;
class JobRunner;

enum class PageId { Video = 0, ImagesManager = 1, GifManager = 2, AviExport = 3 };

// Services of the main window that pages call.
class WindowServices {
public:
    virtual ~WindowServices() = default;
    virtual PageId activePage() const = 0;
    // Enlarges the main window to at least w x h (it never shrinks).
    virtual void growWindow(int width, int height) = 0;
    // Back to the size the window had before growWindow enlarged it for a picture
    // (unless the user has resized it since); a smaller video then gets a smaller window.
    virtual void shrinkToBase() {}
    virtual int windowWidth() const = 0;
    virtual int windowHeight() const = 0;
    // Texts and widths of status panels 0 to 3.
    virtual void setStatusText(int panel, const QString& text) = 0;
    virtual void setStatusWidth(int panel, int width) = 0;
};

struct AppContext {
    Workspace& workspace;
    UserPrompts& prompts;
    CommandGuard& commands;
    SessionState& state;
    PictureLoader& workImage; // loads pictures and writes frame files (its writer parameters)
    CapturedStrip& strip;
    WindowServices& window;
    JobRunner& jobs;  // long commands, one at a time, off the UI thread
    QUndoStack& undo; // every change to the strip, the animation list and frames' pixels
};

} // namespace kv
