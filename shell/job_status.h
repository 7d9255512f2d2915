// The status bar's part for a running job: its title, a progress bar and Cancel (also
// Esc while the window has focus). Hidden while no job runs.
#pragma once
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kv {

class JobRunner;
enum class JobOutcome;

class JobStatus : public QWidget {
    Q_OBJECT
public:
    // Esc is bound on `shortcutScope` (the main window).
    JobStatus(JobRunner& jobs, QWidget* shortcutScope, QWidget* parent = nullptr);

private:
    void showProgress(int value, int maximum);
    QLabel* title_;
    QProgressBar* bar_;
    QPushButton* cancel_;
};

} // namespace kv
