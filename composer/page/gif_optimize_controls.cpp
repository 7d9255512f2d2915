// "Optimize" and the size estimate of the GIF page.
#include "composer/page/gif_optimize_controls.h"

#include "composer/gif_optimize.h"
#include "composer/page/gif_manager_page.h"
#include "core/worker_pool.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>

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
    h->addWidget(check_);
    h->addWidget(label_);
    connect(check_, &QCheckBox::toggled, this, [this] { refreshIfChanged(); });
}

bool GifOptimizeControls::optimize() const { return check_->isChecked(); }

QString GifOptimizeControls::currentKey() const {
    const CanvasParams p = page_.canvasParams();
    QString key = QStringLiteral("%1x%2 %3 %4 %5 %6:")
                      .arg(p.width)
                      .arg(p.height)
                      .arg(p.background)
                      .arg(p.stretch)
                      .arg(page_.backward()->isChecked())
                      .arg(optimize());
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

void GifOptimizeControls::start() {
    const int generation = ++generation_;
    ready_ = false;
    if (page_.count() == 0) {
        label_->setText(QString());
        ready_ = true;
        emit estimateShown();
        return;
    }
    label_->setText(tr("Estimated size: …"));
    std::vector<FrameEntry> entries;
    for (int i = 0; i < page_.count(); ++i) entries.push_back(page_.entry(i));
    GifSaveOptions options;
    options.optimize = optimize();
    options.backward = page_.backward()->isChecked();
    EstimateSample sample;
    try {
        sample = ComposeEstimateSample(workspace_, entries, page_.canvasParams(), options);
    } catch (const std::exception&) {
        label_->setText(QString());
        ready_ = true;
        emit estimateShown();
        return;
    }
    QPointer<GifOptimizeControls> self(this);
    // The estimate runs on the shared pool; its text comes back to this thread queued.
    // Nobody waits for the job: it owns everything it reads.
    WorkerPool::shared().submit([self, generation, sample = std::move(sample)] {
        QString text;
        try {
            text = QString::fromStdString(EstimatedSizeText(EstimateGifSize(sample)));
        } catch (const std::exception&) {
            text.clear(); // nothing sensible to show; the save itself reports its errors
        }
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return; // the program is ending
        QMetaObject::invokeMethod(
            app,
            [self, generation, text] {
                if (!self || generation != self->generation_) return; // stale, or the page is gone
                self->label_->setText(text);
                self->ready_ = true;
                emit self->estimateShown();
            },
            Qt::QueuedConnection);
    });
}

} // namespace kv
