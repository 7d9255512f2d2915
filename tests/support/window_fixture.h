// The main window on a private workspace with scripted answers: what every GUI test
// starts from. A test class derives from MainWindowTestBase, calls startWindow() in its
// init and stopWindow() in its cleanup.
#pragma once
#include "tests/support/scripted_prompts.h"
#include "app/main_window.h"
#include "core/workspace.h"
#include "formats/bmp/frame_file.h"
#include "tests/support/test_support.h"

#include <QObject>
#include <QProgressBar>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

// A list of numbers as Qt Test compares and prints them.
inline QList<int> IntList(const std::vector<int>& v) { return QList<int>(v.begin(), v.end()); }

namespace kv::test {

class MainWindowTestBase : public QObject {
protected:
    std::unique_ptr<TempDir> dir_;
    std::unique_ptr<Workspace> ws_;
    std::unique_ptr<ScriptedPrompts> prompts_;
    std::unique_ptr<MainWindow> w_;

    // Opens a fresh workspace and shows a new main window; false when the workspace
    // could not be opened.
    bool startWindow() {
        dir_ = std::make_unique<TempDir>();
        ws_ = std::make_unique<Workspace>(dir_->path() / "kvltemp", BmpFrameFiles());
        if (!ws_->open()) return false;
        prompts_ = std::make_unique<ScriptedPrompts>();
        w_ = std::make_unique<MainWindow>(*ws_, *prompts_);
        w_->show();
        return true;
    }

    // What a timer that is due when the next command starts sees once it runs inside it.
    struct InsideCommand {
        bool ran = false;
        bool gaugeShown = false;
        int gaugeMax = -1;
    };
    // Arms that timer; `also` runs in it too (a click the busy window must refuse).
    std::shared_ptr<InsideCommand> watchNextCommand(std::function<void()> also = {}) {
        auto seen = std::make_shared<InsideCommand>();
        QTimer::singleShot(0, this, [this, seen, also] {
            seen->ran = true;
            seen->gaugeShown = w_->gauge()->isVisible();
            seen->gaugeMax = w_->gauge()->maximum();
            if (also) also();
        });
        return seen;
    }

    void stopWindow() {
        w_.reset();
        ws_.reset();
        prompts_.reset();
        dir_.reset();
    }
};

} // namespace kv::test
