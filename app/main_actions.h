// MainActions: the main window's menu bar. Each menu item is the command itself; a page
// button that runs the same command is bound to it (shell/command_action.h), so the two
// have one enabled state. Actions are named "action..." for tests and for the keys.
#pragma once
#include <QKeySequence>
#include <QObject>
#include <QStringList>

class QAction;
class QMenu;

namespace kv {

class MainWindow;
class TimelineCommands;

class MainActions : public QObject {
    Q_OBJECT
public:
    // Recent files kept in the File menu.
    static constexpr int kRecentCount = 8;

    explicit MainActions(MainWindow& window);

    // The action of that object name ("actionOpen"), or nullptr.
    QAction* action(const QString& name) const;
    // Every action with its shortcut: what the menus hold.
    QList<QAction*> actions() const { return actions_; }
    // The timeline's commands on the animation list (Animation menu, the list's context menu).
    TimelineCommands* timeline() const { return timeline_; }

    // A file that was opened or dropped goes to the top of File > Recent files.
    void addRecentFile(const QString& path);
    QStringList recentFiles() const { return recent_; }
    void setRecentFiles(const QStringList& files);

signals:
    void recentFilesChanged();

private:
    // Puts an action made elsewhere into `menu` and the window's keys.
    void adopt(QMenu* menu, QAction* action);
    QAction* make(QMenu* menu, const char* name, const QString& text, const QKeySequence& key = {});
    void buildFile();
    void buildEdit();
    void buildView();
    void buildFrames();
    void buildAnimation();
    void buildHelp();
    void fillRecentMenu();
    // Delete: the frame the focus is on (the strip's thumbnail or the animation's entry).
    void deleteFocused();
    void selectAllFocused();

    MainWindow& window_;
    QList<QAction*> actions_;
    TimelineCommands* timeline_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    QStringList recent_;
};

} // namespace kv
