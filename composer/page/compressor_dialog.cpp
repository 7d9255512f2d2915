// The compressor choice dialog: a list of compressors and a quality slider that is
// enabled only for the compressors that take a quality.
#include "composer/page/compressor_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kv {

CompressorDialog::CompressorDialog(const QList<CompressorOption>& options, const CompressorChoice& initial,
                                   QWidget* parent)
    : QDialog(parent), options_(options) {
    setObjectName(QStringLiteral("compressorDialog"));
    setWindowTitle(tr("Video Compression"));
    auto* v = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    list_ = new QComboBox(this);
    list_->setObjectName(QStringLiteral("compressorList"));
    // Each row shows the option's name and keeps its id as item data, in the order given.
    for (const CompressorOption& o : options_) list_->addItem(o.name, o.id);
    form->addRow(QStringLiteral("Compressor:"), list_);
    qualitySlider_ = new QSlider(Qt::Horizontal, this);
    qualitySlider_->setRange(1, 100);
    qualityField_ = new QSpinBox(this);
    qualityField_->setObjectName(QStringLiteral("qualityField"));
    qualityField_->setRange(1, 100);
    // The slider and the spin box follow each other. Qt emits valueChanged only on a real change,
    // so the pair does not loop.
    connect(qualitySlider_, &QSlider::valueChanged, qualityField_, &QSpinBox::setValue);
    connect(qualityField_, &QSpinBox::valueChanged, qualitySlider_, &QSlider::setValue);
    // The stored quality is clamped to 1 to 100, so 0 becomes 1 and 250 becomes 100. The slider
    // follows through the link.
    qualityField_->setValue(std::clamp(initial.quality, 1, 100));
    auto* qualityRow = new QHBoxLayout;
    qualityRow->addWidget(qualitySlider_, 1);
    qualityRow->addWidget(qualityField_);
    qualityLabel_ = new QLabel(tr("Compression Quality:"), this);
    qualityLabel_->setBuddy(qualityField_);
    qualitySlider_->setAccessibleName(tr("Compression Quality"));
    form->addRow(qualityLabel_, qualityRow);
    v->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    v->addWidget(buttons);
    connect(list_, &QComboBox::currentIndexChanged, this, &CompressorDialog::compressorChanged);
    // An id that is not in the list selects row 0; with duplicate ids the last one wins.
    int row = 0;
    for (int i = 0; i < options_.size(); ++i)
        if (options_[i].id == initial.id) row = i;
    list_->setCurrentIndex(row);
    // Called directly because setCurrentIndex emits nothing when row 0 is already current, which
    // it is after the first item is added.
    compressorChanged(row);
}

void CompressorDialog::compressorChanged(int row) {
    // With no valid row, as for an empty list, the quality controls are disabled.
    const bool quality = row >= 0 && row < options_.size() && options_[row].hasQuality;
    qualityLabel_->setEnabled(quality);
    qualitySlider_->setEnabled(quality);
    qualityField_->setEnabled(quality);
}

CompressorChoice CompressorDialog::choice() const {
    const int row = list_->currentIndex();
    // An empty id comes back when no row is current. The quality is returned even when its
    // controls are disabled.
    return CompressorChoice{row >= 0 && row < options_.size() ? options_[row].id : QString(), qualityField_->value()};
}

std::optional<CompressorChoice> ChooseCompressorWithDialog(QWidget* parent, const QList<CompressorOption>& options,
                                                           const CompressorChoice& initial) {
    CompressorDialog dialog(options, initial, parent);
    // Any result other than Accepted, such as Cancel or closing the window, gives no choice.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.choice();
}

} // namespace kv
