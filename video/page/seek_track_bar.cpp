// The seeking bar: the widget side of TSeekBarModel.
#include "video/page/seek_track_bar.h"

#include <QMouseEvent>
#include <QProxyStyle>
#include <QSignalBlocker>

namespace kv {

namespace {

// The application's style with a thumb of fixed length.
class TThumbLengthStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_SliderLength) return TSeekTrackBar::kThumbLength;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

} // namespace

TSeekTrackBar::TSeekTrackBar(TSeekBarModel& model, TFilterGraph& graph, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), model_(model) {
    setTickPosition(QSlider::NoTicks);
    // A widget does not own the style it is given; the bar does, as its child.
    auto* thumbStyle = new TThumbLengthStyle;
    thumbStyle->setParent(this);
    setStyle(thumbStyle);
    timer_.setInterval(kTimerInterval);
    connect(&timer_, &QTimer::timeout, this, &TSeekTrackBar::Tick);
    connect(&graph, &TFilterGraph::GraphRunning, &timer_, qOverload<>(&QTimer::start));
    connect(&graph, &TFilterGraph::GraphPaused, &timer_, &QTimer::stop);
    connect(&graph, &TFilterGraph::GraphStopped, &timer_, &QTimer::stop);
    ShowModel();
}

void TSeekTrackBar::ShowModel() {
    const QSignalBlocker block(this);
    setRange(model_.Minimum(), model_.Maximum());
    setValue(model_.Position());
}

void TSeekTrackBar::SetBarRange(int minimum, int maximum) {
    model_.SetRange(minimum, maximum);
    ShowModel();
}

void TSeekTrackBar::SetPosition(int v) {
    model_.SetPosition(v);
    ShowModel();
}

void TSeekTrackBar::SeekTo(int v) {
    model_.SeekTo(v);
    ShowModel();
}

void TSeekTrackBar::Tick() {
    const auto tick = model_.Tick();
    if (!tick) return;
    ShowModel();
    emit TrackBarTimer(tick->CurrentMs, tick->DurationMs);
}

void TSeekTrackBar::mousePressEvent(QMouseEvent* e) {
    // While the left button holds the thumb the ticks leave it alone.
    if (e->button() == Qt::LeftButton) model_.SetDragging(true);
    QSlider::mousePressEvent(e);
}

void TSeekTrackBar::mouseReleaseEvent(QMouseEvent* e) {
    QSlider::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton) return;
    model_.SetDragging(false);
    SeekTo(value());
}

} // namespace kv
