// The main window on a private workspace with scripted answers: what every GUI test
// starts from. Start() in a test's init, Stop() in its cleanup.
#pragma once
#include "app/scripted_prompts.h"
#include "app/window/main_window.h"
#include "core/workspace.h"
#include "support/test_support.h"

#include <memory>

namespace kv::test {

struct MainWindowFixture {
    std::unique_ptr<TempDir> dir;
    std::unique_ptr<Workspace> workspace;
    std::unique_ptr<ScriptedPrompts> prompts;
    std::unique_ptr<TForm1> window;

    // Opens a fresh workspace and shows a new main window; false when the workspace
    // could not be opened.
    bool Start() {
        dir = std::make_unique<TempDir>();
        workspace = std::make_unique<Workspace>(dir->Path() / "kvltemp");
        if (!workspace->Open()) return false;
        prompts = std::make_unique<ScriptedPrompts>();
        window = std::make_unique<TForm1>(*workspace, *prompts);
        window->show();
        return true;
    }

    void Stop() {
        window.reset();
        workspace.reset();
        prompts.reset();
        dir.reset();
    }
};

} // namespace kv::test
