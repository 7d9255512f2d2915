// The "GIF manager" page inside the main-window fixture: what the GUI tests of the page and
// of the commands it starts share to reach the page, click as a user does and answer a
// file question.
#pragma once
#include "composer/page/gif_manager_page.h"
#include "shell/job_runner.h"
#include "tests/support/window_fixture.h"

#include <QString>
#include <QToolButton>
#include <QtTest>
#include <filesystem>
#include <string>

namespace kv::test {

class GifPageTestBase : public MainWindowTestBase {
protected:
    GifManagerPage* gifPage() { return w_->gifManager(); }
    // A tick of the enabling timer, then a mouse click (a disabled button ignores it),
    // then the end of the job it started, if any.
    void click(GifManagerPage::Button b) {
        w_->enablingTick();
        QTest::mouseClick(gifPage()->buttonAt(b), Qt::LeftButton);
        w_->jobs().waitForIdle();
        gifPage()->list().store().flush(); // the frame files, written behind the list
    }
    // A path in the test folder, queued as the answer to the next file question.
    std::filesystem::path queueFile(const std::string& name) {
        const std::filesystem::path file = dir_->path() / name;
        prompts_->files.enqueue(QString::fromStdString(file.string()));
        return file;
    }
};

} // namespace kv::test
