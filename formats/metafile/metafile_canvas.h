// The drawing state both metafile formats replay their records onto: a QPainter over a
// white QImage with the window mapping, the selected objects, and the object table.
#pragma once
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kv::metafile {

inline constexpr const char* kFormat = "metafile";
// Drawings are rendered at their own size; a header asking for more than this is damage.
inline constexpr int kMaxSide = 16384;

inline QColor ColorRef(std::uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// One graphics object of the metafile's table.
struct MetaObject {
    enum Kind { Empty, Pen, Brush, Font, Other } kind = Empty;
    QPen pen;
    QBrush brush;
    int fontHeight = 0; // logical units; negative: character height
    bool bold = false, italic = false;
    QString face;
};

inline QPen MakePen(int style, int width, std::uint32_t colour) {
    if ((style & 0x0F) == 5) return QPen(Qt::NoPen); // PS_NULL
    QPen pen(ColorRef(colour));
    pen.setWidthF(width <= 1 ? 0 : width); // 0: cosmetic one-pixel line, as width 0 or 1 draws
    static const Qt::PenStyle kStyles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine};
    pen.setStyle((style & 0x0F) < 5 ? kStyles[style & 0x0F] : Qt::SolidLine);
    return pen;
}

inline QBrush MakeBrush(int style, std::uint32_t colour, int hatch) {
    if (style == 1) return QBrush(Qt::NoBrush); // BS_NULL
    if (style == 2) {                            // BS_HATCHED
        static const Qt::BrushStyle kHatch[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                                Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        return QBrush(ColorRef(colour), hatch >= 0 && hatch < 6 ? kHatch[hatch] : Qt::SolidPattern);
    }
    return QBrush(ColorRef(colour));
}

// Drawing state shared by both formats.
class MetaCanvas {
public:
    MetaCanvas(int w, int h) : image_(w, h, QImage::Format_RGB32) {
        image_.fill(Qt::white);
        painter_.begin(&image_);
        painter_.setRenderHint(QPainter::Antialiasing, false);
        painter_.setPen(QPen(Qt::black, 0));
        painter_.setBrush(Qt::white);
        viewport_ = QRect(0, 0, w, h);
    }
    ~MetaCanvas() {
        if (painter_.isActive()) painter_.end();
    }
    QPainter& painter() { return painter_; }
    void setWindowOrg(int x, int y) {
        winOrg_ = QPoint(x, y);
        apply();
    }
    void setWindowExt(int x, int y) {
        if (x != 0 && y != 0) winExt_ = QSize(x, y);
        apply();
    }
    void apply() {
        if (winExt_.isValid() || (winExt_.width() != 0 && winExt_.height() != 0))
            painter_.setWindow(QRect(winOrg_, winExt_));
        else
            painter_.setWindow(QRect(winOrg_, viewport_.size()));
        painter_.setViewport(viewport_);
    }
    void select(const MetaObject& o) {
        switch (o.kind) {
        case MetaObject::Pen: painter_.setPen(o.pen); break;
        case MetaObject::Brush: painter_.setBrush(o.brush); break;
        case MetaObject::Font: font_ = o; break;
        default: break;
        }
    }
    void text(double x, double y, const QString& s) {
        // Fonts need the GUI application's font database; without one, text is skipped.
        if (!QGuiApplication::instance() || s.isEmpty()) return;
        QFont f(font_.face.isEmpty() ? QStringLiteral("Sans Serif") : font_.face);
        f.setPixelSize(std::max(1, std::abs(font_.fontHeight ? font_.fontHeight : 12)));
        f.setBold(font_.bold);
        f.setItalic(font_.italic);
        painter_.save();
        painter_.setFont(f);
        painter_.setPen(textColour_);
        const QFontMetrics m(f);
        painter_.drawText(QPointF(x, y + ((textAlign_ & 8) ? 0 : m.ascent())), s); // TA_BOTTOM/BASELINE vs TA_TOP
        painter_.restore();
    }
    // Draws a device-independent bitmap (header, colours, bits) into `dest`; a broken one
    // is skipped like an unknown record.
    void dib(const std::uint8_t* dib, std::size_t n, const QRectF& dest, const QRect& src);
    QImage finish() {
        painter_.end();
        return image_;
    }
    QPointF current;
    QColor textColour_ = Qt::black;
    int textAlign_ = 0;

private:
    QImage image_;
    QPainter painter_;
    QRect viewport_;
    QPoint winOrg_;
    QSize winExt_{0, 0};
    MetaObject font_;
};

// Slot table: a new object takes the lowest free slot (WMF), or the slot the record names (EMF).
class ObjectTable {
public:
    void put(std::size_t slot, MetaObject o) {
        if (slot > 65535) return;
        if (slot >= objects_.size()) objects_.resize(slot + 1);
        objects_[slot] = std::move(o);
    }
    std::size_t firstFree() const {
        for (std::size_t i = 0; i < objects_.size(); ++i)
            if (objects_[i].kind == MetaObject::Empty) return i;
        return objects_.size();
    }
    const MetaObject* get(std::size_t slot) const { return slot < objects_.size() ? &objects_[slot] : nullptr; }
    void release(std::size_t slot) {
        if (slot < objects_.size()) objects_[slot] = MetaObject{};
    }

private:
    std::vector<MetaObject> objects_;
};

} // namespace kv::metafile
