// The seeking bar: the widget side of SeekBarModel.
#include "video/page/seek_track_bar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionSlider>
#include <QProxyStyle>
#include <QSignalBlocker>

namespace kv {

namespace {

// The application's style with a thumb of fixed length.
class ThumbLengthStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        // Only the thumb length is replaced, and the other metrics come from the application's
        // style. paintEvent relies on this length when it places the marks.
        if (metric == PM_SliderLength) return SeekBar::kThumbLength;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

} // namespace

SeekBar::SeekBar(SeekBarModel& model, Playback& player, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), model_(model) {
    setTickPosition(QSlider::NoTicks);
    // A widget does not own the style it is given; the bar does, as its child.
    auto* thumbStyle = new ThumbLengthStyle;
    // Giving the style the bar as its parent makes the style go when the bar goes.
    thumbStyle->setParent(this);
    setStyle(thumbStyle);
    timer_.setInterval(kTimerInterval);
    connect(&timer_, &QTimer::timeout, this, &SeekBar::tick);
    // qOverload<> picks QTimer's start() without an interval, so the interval set above is kept.
    connect(&player, &Playback::playing, &timer_, qOverload<>(&QTimer::start));
    connect(&player, &Playback::paused, &timer_, &QTimer::stop);
    connect(&player, &Playback::stopped, &timer_, &QTimer::stop);
    showModel();
}

void SeekBar::showModel() {
    // Blocks the slider's valueChanged and rangeChanged while the model's values are copied in, so
    // these moves by code send no signals.
    const QSignalBlocker block(this);
    setRange(model_.minimum(), model_.maximum());
    setValue(model_.position());
}

void SeekBar::setBarRange(int minimum, int maximum) {
    // The model clamps and holds the values; the slider only shows what the model holds.
    model_.setRange(minimum, maximum);
    showModel();
}

void SeekBar::setPosition(int v) {
    model_.setPosition(v);
    showModel();
}

void SeekBar::seekTo(int v) {
    model_.seekTo(v);
    showModel();
}

void SeekBar::tick() {
    const auto tick = model_.tick();
    // When the model's tick yields nothing, the thumb and the panels stay as they are.
    if (!tick) return;
    showModel();
    emit trackBarTimer(tick->currentMs, tick->durationMs);
}

void SeekBar::mousePressEvent(QMouseEvent* e) {
    // While the left button holds the thumb the ticks leave it alone.
    if (e->button() == Qt::LeftButton) model_.setDragging(true);
    QSlider::mousePressEvent(e);
}

void SeekBar::mouseReleaseEvent(QMouseEvent* e) {
    // The base handler runs first, so value() is the value where the thumb was dropped.
    QSlider::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton) return;
    // Dragging is cleared before the seek so that the following ticks move the thumb again.
    model_.setDragging(false);
    seekTo(value());
    emit Sought();
}

void SeekBar::setMarks(int in, int out) {
    markIn_ = in;
    markOut_ = out;
    update();
}

void SeekBar::paintEvent(QPaintEvent* e) {
    QSlider::paintEvent(e);
    // With neither mark set, nothing is drawn beyond the slider itself.
    if (markIn_ < 0 && markOut_ < 0) return;
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const int half = kThumbLength / 2;
    // The groove is narrowed by half a thumb on each side so that marks line up with the thumb's
    // centre. Example: groove left 0, width 216 and half 8 give a span of 200, so value 50 of
    // 0..100 lands at 8 + 100 = 108.
    auto xOf = [&](int v) {
        return groove.left() + half +
               QStyle::sliderPositionFromValue(minimum(), maximum(), v, std::max(0, groove.width() - 2 * half));
    };
    QPainter p(this);
    // A missing mark takes the range end on its side, so a lone in mark is shaded up to the
    // maximum.
    const int in = markIn_ >= 0 ? markIn_ : minimum();
    const int out = markOut_ >= 0 ? markOut_ : maximum();
    QColor range = palette().color(QPalette::Highlight);
    range.setAlpha(90);
    // The min and max let an out mark placed before the in mark still shade the band between them.
    p.fillRect(QRect(QPoint(xOf(std::min(in, out)), height() - 5), QPoint(xOf(std::max(in, out)), height() - 1)), range);
    p.setPen(QPen(palette().color(QPalette::Highlight), 2));
    // Lines are drawn only for marks that are set, not for the substituted range ends.
    for (const int mark : {markIn_, markOut_})
        if (mark >= 0) p.drawLine(xOf(mark), 0, xOf(mark), height());
}

} // namespace kv
