// Captions drawn straight into the raster's rows: a QImage over the same memory (Qt's
// BGR888 is the raster's byte order), the text as a path so the outline is a stroke.
#include "timeline/caption.h"

#include "core/errors.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace kv {

namespace {

QColor ToQColor(Rgb c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

QFont CaptionFont(const CaptionStyle& style) {
    QFont font(style.fontFamily);
    font.setPixelSize(std::clamp(style.sizePx, kMinCaptionSize, kMaxCaptionSize));
    font.setBold(true);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

int OutlineWidth(const CaptionStyle& style) {
    return style.outline ? std::max(1, std::clamp(style.sizePx, kMinCaptionSize, kMaxCaptionSize) / 12) : 0;
}

// The text as a path placed on the picture, and the band it may touch.
struct PlacedCaption {
    QPainterPath path;
    QRect band;
};

PlacedCaption Place(const CaptionStyle& style, int width, int height) {
    PlacedCaption placed;
    if (style.text.isEmpty() || width <= 0 || height <= 0) return placed;
    QPainterPath text;
    text.addText(0, 0, CaptionFont(style), style.text);
    const QRectF box = text.boundingRect();
    if (box.isEmpty()) return placed;
    const int rim = OutlineWidth(style) + 1; // the stroke's half width and antialiasing
    const double margin = std::max(4, style.sizePx / 4) + rim;
    double cx = width / 2.0, cy = height / 2.0;
    switch (style.position) {
    case CaptionPosition::Top: cy = margin + box.height() / 2.0; break;
    case CaptionPosition::Bottom: cy = height - margin - box.height() / 2.0; break;
    case CaptionPosition::Center: break;
    case CaptionPosition::Point:
        cx = style.x;
        cy = style.y;
        break;
    }
    // Whole pixels, so the band is the same whatever the fractions.
    const QPointF shift(std::round(cx - box.center().x()), std::round(cy - box.center().y()));
    placed.path = text.translated(shift);
    placed.band = placed.path.boundingRect().toAlignedRect().adjusted(-rim, -rim, rim, rim) & QRect(0, 0, width, height);
    return placed;
}

} // namespace

Rgb OutlineFor(Rgb text) {
    return (RedOf(text) * 299 + GreenOf(text) * 587 + BlueOf(text) * 114) / 1000 < 96 ? kWhite : kBlack;
}

QRect CaptionBand(const CaptionStyle& style, int width, int height) { return Place(style, width, height).band; }

void DrawCaption(Raster& picture, const CaptionStyle& style) {
    const PlacedCaption placed = Place(style, picture.width(), picture.height());
    if (placed.band.isEmpty()) return;
    if (!QGuiApplication::instance()) throw ArgumentError("captions need a QGuiApplication");
    if (picture.pixelFormat() != PixelFormat::Bgr24) picture.setPixelFormat(PixelFormat::Bgr24);
    QImage rows(picture.bits(), picture.width(), picture.height(), qsizetype(picture.rowStride()),
                QImage::Format_BGR888);
    QPainter painter(&rows);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(placed.band);
    if (style.outline)
        painter.strokePath(placed.path, QPen(ToQColor(style.outlineColor), 2.0 * OutlineWidth(style), Qt::SolidLine,
                                             Qt::RoundCap, Qt::RoundJoin));
    painter.fillPath(placed.path, ToQColor(style.color));
}

Raster MakeTitleFrame(int width, int height, Rgb background, CaptionStyle style) {
    Raster frame(width, height, PixelFormat::Bgr24);
    frame.canvas().brush.color = background;
    frame.canvas().fillRect(0, 0, width, height);
    style.position = CaptionPosition::Center;
    DrawCaption(frame, style);
    return frame;
}

void PrepareTextRendering() {
    if (QGuiApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "kelvora-cli";
    static char* argv[] = {name, nullptr};
    // The platform's notes on starting without a desktop session (no runtime folder) are
    // no concern of a command's user.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtFatalMsg || type == QtCriticalMsg) fprintf(stderr, "%s\n", qPrintable(text));
    });
    static QGuiApplication* app = new QGuiApplication(argc, argv); // lives as long as the process
    (void)app;
    qInstallMessageHandler(previous);
}

} // namespace kv
