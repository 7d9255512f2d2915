// "Optimize", the quality, the size estimate and "Fit under" of the GIF page.
#include "composer/page/gif_optimize_controls.h"

#include "composer/gif_fit_size.h"
#include "composer/animation_model.h"
#include "composer/gif_optimize.h"
#include "composer/page/gif_manager_page.h"
#include "core/worker_pool.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QSlider>
#include <QHBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>

#include <chrono>

namespace kv {

GifOptimizeControls::GifOptimizeControls(GifManagerPage& page, const Workspace& workspace, QWidget* parent)
    : QWidget(parent), page_(page), workspace_(workspace) {
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(4, 0, 4, 0);
    check_ = new QCheckBox(tr("Optimize"), this);
    check_->setObjectName(QStringLiteral("optimizeCheck"));
    check_->setToolTip(tr("Smaller file: store only what changes, with better colours"));
    check_->setChecked(false);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("estimatedSizeLabel"));
    // Room for the longest estimate from the start, so the buttons beside it stay put
    // when an estimate appears or changes.
    label_->setMinimumWidth(label_->fontMetrics().horizontalAdvance(QStringLiteral("Estimated size: 9999.9 MB")));
    // The optimised save's quality: 80 is its own settings, lower is smaller.
    quality_ = new QSlider(Qt::Horizontal, this);
    quality_->setObjectName(QStringLiteral("gifQualitySlider"));
    quality_->setRange(kMinGifQuality, kMaxGifQuality);
    quality_->setValue(kDefaultGifQuality);
    quality_->setPageStep(10);
    quality_->setMaximumWidth(110);
    quality_->setAccessibleName(tr("Quality"));
    quality_->setToolTip(tr("Quality of the optimized file: lower gives a smaller file"));
    qualityValue_ = new QLabel(this);
    qualityValue_->setObjectName(QStringLiteral("gifQualityValue"));
    qualityValue_->setMinimumWidth(qualityValue_->fontMetrics().horizontalAdvance(QStringLiteral("100")));
    qualityValue_->setAccessibleName(tr("Quality value"));
    // "Fit under [ ] MB": the best quality whose file fits.
    fitCheck_ = new QCheckBox(tr("Fit under"), this);
    fitCheck_->setObjectName(QStringLiteral("fitUnderCheck"));
    fitCheck_->setAccessibleName(tr("Fit under a size"));
    fitCheck_->setToolTip(tr("Save the best quality whose file is no larger than this"));
    fitMegabytes_ = new QDoubleSpinBox(this);
    fitMegabytes_->setObjectName(QStringLiteral("fitUnderMegabytes"));
    fitMegabytes_->setDecimals(3);
    fitMegabytes_->setRange(0.001, 1000.0);
    fitMegabytes_->setValue(10.0);
    fitMegabytes_->setSuffix(tr(" MB"));
    fitMegabytes_->setAccessibleName(tr("Size limit in megabytes"));
    h->addWidget(check_);
    h->addWidget(quality_);
    h->addWidget(qualityValue_);
    h->addWidget(label_);
    h->addWidget(fitCheck_);
    h->addWidget(fitMegabytes_);
    const auto showState = [this] {
        qualityValue_->setText(QString::number(quality_->value()));
        quality_->setEnabled(optimize() && !fitCheck_->isChecked());
        qualityValue_->setEnabled(quality_->isEnabled());
        fitMegabytes_->setEnabled(fitCheck_->isChecked());
    };
    showState();
    connect(check_, &QCheckBox::toggled, this, [this, showState] {
        showState();
        refreshIfChanged();
    });
    connect(quality_, &QSlider::valueChanged, this, [this, showState] {
        showState();
        refreshIfChanged();
    });
    connect(fitCheck_, &QCheckBox::toggled, this, [showState] { showState(); });
}

bool GifOptimizeControls::optimize() const { return check_->isChecked(); }

std::uint64_t GifOptimizeControls::maxBytes() const {
    return fitCheck_->isChecked() ? std::uint64_t(fitMegabytes_->value() * 1e6) : 0;
}

void GifOptimizeControls::applyTo(GifSaveOptions& options) const {
    options.optimize = optimize() || maxBytes() > 0;
    options.quality = options.optimize ? quality_->value() : 0;
}

std::vector<std::uint8_t> GifOptimizeControls::buildGif(const std::vector<FrameEntry>& entries,
                                                         const CanvasParams& params, const GifSaveOptions& options,
                                                         const GifSaveHooks& hooks) const {
    if (const std::uint64_t limit = maxBytes()) return FitGifToSize(workspace_, entries, params, options, limit, hooks).bytes;
    return BuildAnimatedGif(workspace_, entries, params, options, hooks);
}

QString GifOptimizeControls::currentKey() const {
    const CanvasParams p = page_.canvasParams();
    QString key = QStringLiteral("%1x%2 %3 %4 %5 %6:")
                      .arg(p.width)
                      .arg(p.height)
                      .arg(p.background)
                      .arg(p.stretch)
                      .arg(page_.backward()->isChecked())
                      .arg(optimize() ? quality_->value() : 0);
    for (int i = 0; i < page_.count(); ++i) {
        const FrameEntry e = page_.entry(i);
        key += QStringLiteral(" %1,%2,%3").arg(e.number).arg(e.offX).arg(e.offY);
    }
    return key;
}

void GifOptimizeControls::refreshIfChanged() {
    const QString key = currentKey();
    if (key == key_) return;
    key_ = key;
    start();
}

namespace {
// Thrown inside an estimate that a newer one replaced.
struct Superseded {};
} // namespace

GifOptimizeControls::~GifOptimizeControls() {
    // An estimate reads the quantizer's tables, which go when the program ends: stop it at
    // its next frame and wait.
    if (running_) running_->store(true);
    for (std::future<void>& e : estimates_) e.wait();
}

void GifOptimizeControls::start() {
    // The estimate still running is of settings no longer shown: it stops at its next frame.
    if (running_) running_->store(true);
    running_.reset();
    const int generation = ++generation_;
    ready_ = false;
    if (page_.count() == 0) {
        label_->setText(QString());
        ready_ = true;
        emit estimateShown();
        return;
    }
    label_->setText(tr("Estimated size: …"));
    // Handles of the list's frames: the pool reads and composes them, nothing here waits.
    AnimationSaveData data = page_.model().saveData(page_.backward()->isChecked(), 0, optimize());
    data.options.quality = optimize() ? quality_->value() : 0;
    const GifOptimizeSettings settings = OptimizeSettingsFor(data.options);
    auto superseded = std::make_shared<std::atomic<bool>>(false);
    running_ = superseded;
    QPointer<GifOptimizeControls> self(this);
    // Its text comes back to this thread queued; it owns the frames it reads.
    std::erase_if(estimates_, [](const std::future<void>& e) {
        return e.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    estimates_.push_back(WorkerPool::shared().submit([self, generation, superseded, settings, data = std::move(data)]() mutable {
        // Taken out of the task, so that the frames go when it ends, not with its future.
        const AnimationSaveData frames = std::move(data);
        const auto check = [&] {
            if (superseded->load()) throw Superseded();
        };
        QString text;
        try {
            const EstimateSample sample = AnimationModel::estimateSample(frames, check);
            check();
            text = QString::fromStdString(EstimatedSizeText(EstimateGifSize(sample, settings)));
        } catch (const Superseded&) {
            return;
        } catch (const std::exception&) {
            text.clear(); // nothing sensible to show; the save itself reports its errors
        }
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || superseded->load()) return; // the program is ending, or a newer estimate runs
        QMetaObject::invokeMethod(
            app,
            [self, generation, text] {
                if (!self || generation != self->generation_) return; // stale, or the page is gone
                self->running_.reset();
                self->label_->setText(text);
                self->ready_ = true;
                emit self->estimateShown();
            },
            Qt::QueuedConnection);
    }));
}

} // namespace kv
