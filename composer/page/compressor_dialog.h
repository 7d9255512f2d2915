// The AVI export's compressor choice: our own dialog in place of the platform's, listing
// the compressors the installed FFmpeg offers, with a quality where one applies.
#pragma once
#include "shell/user_prompts.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QSlider;
class QSpinBox;

namespace kv {

class CompressorDialog : public QDialog {
    Q_OBJECT
public:
    CompressorDialog(const QList<CompressorOption>& options, const CompressorChoice& initial, QWidget* parent = nullptr);
    CompressorChoice choice() const;

    QComboBox* compressorList() const { return list_; }
    QSpinBox* qualityField() const { return qualityField_; }

private:
    void compressorChanged(int row);

    QList<CompressorOption> options_;
    QComboBox* list_ = nullptr;
    QLabel* qualityLabel_ = nullptr;
    QSlider* qualitySlider_ = nullptr;
    QSpinBox* qualityField_ = nullptr;
};

// Shows the dialog modally; nothing when cancelled. Fits QtUserPrompts::CompressorDialog.
std::optional<CompressorChoice> ChooseCompressorWithDialog(QWidget* parent, const QList<CompressorOption>& options,
                                                           const CompressorChoice& initial);

} // namespace kv
