// AnimationSaveDialog, "Save animation as": after the file name is chosen, the animated
// formats of the format table (WebP, APNG, MP4, WebM, MKV) with their options, in the way
// of the save-parameters dialog, and an estimate of the file's size computed off the
// user-interface thread from a few of the frames.
#pragma once
#include "export/animation_clip.h"
#include "export/animation_formats.h"

#include <QDialog>

#include <cstdint>
#include <filesystem>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;

namespace kv {

class UserPrompts;

struct AnimationSaveChoice {
    std::filesystem::path path;
    const AnimationFormat* format = nullptr;
    AnimationSaveOptions options;
};

class AnimationSaveDialog : public QDialog {
    Q_OBJECT
public:
    explicit AnimationSaveDialog(UserPrompts& prompts, QWidget* parent = nullptr);
    ~AnimationSaveDialog() override;

    // Asks for the file name first (through the prompts, `proposed` offered), then shows
    // the options modally for the format its extension names (WebP when it names none of
    // the table's). OK fills `choice` and returns true; cancelling either returns false.
    // `sample` (a few composed frames) and `frames` (how many the save writes) feed the estimate.
    bool ask(const QString& proposed, const AnimationClip& sample, int frames, AnimationSaveChoice& choice);
    // What ask does between the two questions: the file, the format and the estimate's input.
    void prepare(const std::filesystem::path& path, const AnimationClip& sample, int frames);

    AnimationSaveChoice choice() const;

    // Starts the estimate of the current choice (a newer start replaces a running one).
    void estimate();
    bool estimatePending() const;

    QComboBox* formatList() const { return format_; }
    QLineEdit* fileField() const { return file_; }
    QSlider* qualitySlider() const { return quality_; }
    QCheckBox* losslessBox() const { return lossless_; }
    QCheckBox* smallestBox() const { return smallest_; }
    QSpinBox* loopField() const { return loop_; }
    QLabel* estimateLabel() const { return estimate_; }
    QPushButton* okButton() const { return ok_; }

private:
    void onFormatChanged();
    void onOptionChanged();
    void showEstimate();

    UserPrompts& prompts_;
    AnimationClip sample_;
    int frames_ = 0;
    std::filesystem::path path_;

    QComboBox* format_ = nullptr;
    QLineEdit* file_ = nullptr;
    QSlider* quality_ = nullptr;
    QLabel* qualityValue_ = nullptr;
    QCheckBox *lossless_ = nullptr, *smallest_ = nullptr;
    QSpinBox* loop_ = nullptr;
    QLabel* estimate_ = nullptr;
    QPushButton *ok_ = nullptr, *cancel_ = nullptr;

    struct Estimator; // the thread computing the estimate and what it hands back
    std::unique_ptr<Estimator> estimator_;
};

} // namespace kv
