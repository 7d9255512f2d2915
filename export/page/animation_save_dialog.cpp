// The "Save animation as" dialog: the format list, each format's options and the estimate.
#include "export/page/animation_save_dialog.h"

#include "export/animation_list_save.h"
#include "shell/user_prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QThread>
#include <QVBoxLayout>

#include <mutex>

namespace kv {

namespace {

// Both compare only the format's first extension, and a null format is neither.
bool IsWebp(const AnimationFormat* f) { return f && f->extensions.front() == ".webp"; }
bool IsPng(const AnimationFormat* f) { return f && f->extensions.front() == ".png"; }

// "WebP (*.webp);;PNG (*.png *.apng);;...": one entry per format of the table.
QString SaveFilter() {
    QStringList entries;
    for (const AnimationFormat& f : AnimationFormats()) {
        QStringList patterns;
        for (const std::string& e : f.extensions) patterns << QStringLiteral("*") + QString::fromStdString(e);
        entries << QString::fromLatin1(f.name) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;"));
}

} // namespace

// One estimate at a time on a thread of its own; a change while it runs starts the next
// one when it ends, so the label always comes to show the latest choice.
struct AnimationSaveDialog::Estimator {
    // Non-null exactly while an estimate runs. The dialog owns it and deletes it in showEstimate
    // or the destructor.
    QThread* thread = nullptr;
    bool again = false;     // the choice changed while the thread ran
    std::mutex lock;        // guards the result below
    std::uint64_t bytes = 0;
    QString error;
};

// Gives every widget an object name, wires each option to onOptionChanged and the list to
// onFormatChanged, then runs onFormatChanged once so the enabled states match the first format
// before any file is chosen.
AnimationSaveDialog::AnimationSaveDialog(UserPrompts& prompts, QWidget* parent)
    : QDialog(parent), prompts_(prompts), estimator_(std::make_unique<Estimator>()) {
    setObjectName(QStringLiteral("animationSaveDialog"));
    setWindowTitle(tr("Save animation as"));
    auto* form = new QFormLayout;

    file_ = new QLineEdit(this);
    file_->setObjectName(QStringLiteral("fileField"));
    file_->setReadOnly(true);
    file_->setAccessibleName(tr("File"));
    form->addRow(tr("File:"), file_);

    format_ = new QComboBox(this);
    format_->setObjectName(QStringLiteral("formatList"));
    format_->setAccessibleName(tr("Format"));
    for (const AnimationFormat& f : AnimationFormats()) format_->addItem(QString::fromLatin1(f.name));
    form->addRow(tr("&Format:"), format_);

    quality_ = new QSlider(Qt::Horizontal, this);
    quality_->setObjectName(QStringLiteral("qualitySlider"));
    quality_->setAccessibleName(tr("Quality"));
    quality_->setRange(1, 100);
    // Starts at the options' default quality, so an untouched slider saves what
    // AnimationSaveOptions would.
    quality_->setValue(AnimationSaveOptions{}.quality);
    quality_->setTickInterval(10);
    quality_->setTickPosition(QSlider::TicksBelow);
    qualityValue_ = new QLabel(this);
    qualityValue_->setObjectName(QStringLiteral("qualityValue"));
    // Wide enough for "100", so the slider does not shift when the value gains a digit.
    qualityValue_->setMinimumWidth(qualityValue_->fontMetrics().horizontalAdvance(QStringLiteral("100")));
    auto* qualityRow = new QHBoxLayout;
    qualityRow->addWidget(quality_);
    qualityRow->addWidget(qualityValue_);
    form->addRow(tr("&Quality:"), qualityRow);

    lossless_ = new QCheckBox(tr("&Lossless frames"), this);
    lossless_->setObjectName(QStringLiteral("losslessBox"));
    lossless_->setAccessibleName(tr("Lossless frames"));
    form->addRow(QString(), lossless_);
    smallest_ = new QCheckBox(tr("&Smallest file (try each encoding per frame; slower)"), this);
    smallest_->setObjectName(QStringLiteral("smallestBox"));
    smallest_->setAccessibleName(tr("Smallest file"));
    form->addRow(QString(), smallest_);

    loop_ = new QSpinBox(this);
    loop_->setObjectName(QStringLiteral("loopField"));
    loop_->setAccessibleName(tr("Plays"));
    loop_->setRange(0, 65535);
    // Zero shows "for ever" instead of a number; 1 to 65535 count the plays.
    loop_->setSpecialValueText(tr("for ever"));
    form->addRow(tr("&Plays:"), loop_);

    estimate_ = new QLabel(this);
    estimate_->setObjectName(QStringLiteral("estimateLabel"));
    estimate_->setAccessibleName(tr("Estimated size"));
    form->addRow(tr("Estimated size:"), estimate_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setObjectName(QStringLiteral("okButton"));
    ok_->setText(tr("Save"));
    ok_->setAccessibleName(tr("Save"));
    cancel_ = buttons->button(QDialogButtonBox::Cancel);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    cancel_->setAccessibleName(tr("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(format_, &QComboBox::currentIndexChanged, this, &AnimationSaveDialog::onFormatChanged);
    connect(quality_, &QSlider::valueChanged, this, &AnimationSaveDialog::onOptionChanged);
    connect(lossless_, &QCheckBox::toggled, this, &AnimationSaveDialog::onOptionChanged);
    connect(smallest_, &QCheckBox::toggled, this, &AnimationSaveDialog::onOptionChanged);
    connect(loop_, &QSpinBox::valueChanged, this, &AnimationSaveDialog::onOptionChanged);
    onFormatChanged();
}

AnimationSaveDialog::~AnimationSaveDialog() {
    // A running estimate writes into the Estimator, which dies with the dialog, so the thread is
    // waited for before it is deleted.
    if (estimator_->thread) {
        estimator_->thread->wait();
        delete estimator_->thread;
    }
}

bool AnimationSaveDialog::ask(const QString& proposed, const AnimationClip& sample, int frames,
                              AnimationSaveChoice& choice) {
    const QString path = prompts_.saveFile(tr("Save animation as"), proposed, SaveFilter());
    // An empty path means the file prompt was cancelled, and the options dialog is then never
    // shown.
    if (path.isEmpty()) return false;
    prepare(path.toStdString(), sample, frames);
    if (exec() != QDialog::Accepted) return false;
    choice = this->choice();
    return true;
}

void AnimationSaveDialog::prepare(const std::filesystem::path& path, const AnimationClip& sample, int frames) {
    sample_ = sample;
    frames_ = frames;
    path_ = path;
    // The format's index is found by pointer identity in the table. A path that no format claims
    // keeps index 0 and takes that format's first extension.
    const AnimationFormat* named = FindAnimationFormat(path);
    int index = 0;
    for (std::size_t i = 0; i < AnimationFormats().size(); ++i)
        if (&AnimationFormats()[i] == named) index = int(i);
    if (!named) path_.replace_extension(AnimationFormats()[0].extensions.front()); // no format's extension: WebP
    {
        // Blocking the signal keeps setting the index from running onFormatChanged twice. The
        // explicit call below still runs when the index did not change, which would emit nothing
        // and leave the file field and estimate stale.
        const QSignalBlocker block(format_);
        format_->setCurrentIndex(index);
    }
    onFormatChanged();
}

AnimationSaveChoice AnimationSaveDialog::choice() const {
    AnimationSaveChoice c;
    c.path = path_;
    // max(0, ...) keeps an empty selection (-1) from indexing before the table.
    c.format = &AnimationFormats()[std::size_t(std::max(0, format_->currentIndex()))];
    c.options.quality = quality_->value();
    // A box left checked from WebP stays checked while disabled, so lossless and smallest are
    // forced off here for every other format.
    c.options.lossless = IsWebp(c.format) && lossless_->isChecked();
    c.options.smallest = IsWebp(c.format) && smallest_->isChecked();
    c.options.loop = loop_->value();
    return c;
}

void AnimationSaveDialog::onFormatChanged() {
    const AnimationFormat* f = &AnimationFormats()[std::size_t(std::max(0, format_->currentIndex()))];
    // The file takes the chosen format's extension unless it already has one of its own.
    if (!path_.empty() && FindAnimationFormat(path_) != f) path_.replace_extension(f->extensions.front());
    // The field shows the adjusted path, which choice() also returns.
    file_->setText(QString::fromStdString(path_.string()));
    const bool webp = IsWebp(f), png = IsPng(f);
    lossless_->setEnabled(webp);
    smallest_->setEnabled(webp);
    // The play count applies to WebP and PNG only; for other formats the field stays but is
    // disabled.
    loop_->setEnabled(webp || png);
    onOptionChanged();
}

void AnimationSaveDialog::onOptionChanged() {
    const AnimationFormat* f = &AnimationFormats()[std::size_t(std::max(0, format_->currentIndex()))];
    // Quality has no effect for PNG or for lossless WebP, so the slider is greyed out there but
    // keeps its value.
    quality_->setEnabled(!IsPng(f) && !(IsWebp(f) && lossless_->isChecked()));
    qualityValue_->setText(QString::number(quality_->value()));
    estimate();
}

bool AnimationSaveDialog::estimatePending() const { return estimator_->thread != nullptr; }

void AnimationSaveDialog::estimate() {
    // With no sample frames there is nothing to measure, so the label is cleared rather than left
    // showing an old size.
    if (sample_.frames.empty()) {
        estimate_->setText(QString());
        return;
    }
    if (estimator_->thread) { // one at a time: the next starts when this one ends
        estimator_->again = true;
        return;
    }
    estimate_->setText(tr("estimating..."));
    // The choice, sample and frame count are copied into the lambda, so the thread never touches
    // widgets or members that the user-interface thread may change meanwhile.
    const AnimationSaveChoice c = choice();
    Estimator* e = estimator_.get();
    e->thread = QThread::create([e, c, sample = sample_, frames = frames_] {
        std::uint64_t bytes = 0;
        QString error;
        // Any std::exception from the estimate becomes the label's text instead of escaping the
        // thread. The result is stored under the lock because showEstimate reads it from the other
        // thread.
        try {
            bytes = EstimateAnimationSize(*c.format, sample, c.options, frames);
        } catch (const std::exception& x) {
            error = QString::fromUtf8(x.what());
        }
        const std::lock_guard<std::mutex> hold(e->lock);
        e->bytes = bytes;
        e->error = error;
    });
    // finished is emitted from the worker thread, so showEstimate runs later on the dialog's own
    // user-interface thread.
    connect(e->thread, &QThread::finished, this, &AnimationSaveDialog::showEstimate);
    e->thread->start();
}

void AnimationSaveDialog::showEstimate() {
    Estimator* e = estimator_.get();
    // wait() makes sure the thread has fully stopped before it is deleted. Clearing the pointer
    // lets estimate start a new one.
    e->thread->wait();
    delete e->thread;
    e->thread = nullptr;
    {
        const std::lock_guard<std::mutex> hold(e->lock);
        // An error message replaces the size. Otherwise the byte count is shown in the locale's
        // data-size form after "about".
        estimate_->setText(e->error.isEmpty() ? tr("about %1").arg(QLocale().formattedDataSize(qint64(e->bytes))) : e->error);
    }
    // A change that arrived while the thread ran restarts the estimate with the current choice, so
    // the label ends on the latest result.
    if (e->again) {
        e->again = false;
        estimate();
    }
}

} // namespace kv
