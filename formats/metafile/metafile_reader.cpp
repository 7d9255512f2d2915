// Metafile drawing: WMF and EMF records replayed onto a QImage through QPainter, with the
// object tables (pens, brushes, fonts) both formats keep. Unknown records are skipped.
#include "formats/metafile/metafile_reader.h"

#include "formats/decoder_common.h"
#include "formats/picture_loader.h"

#include "formats/bmp/bmp_reader.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace kv {

namespace {

constexpr const char* kFormat = "metafile";
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::uint32_t kEmfSignature = 0x464D4520; // " EMF"
constexpr double kScreenDpi = 96.0;
// Drawings are rendered at their own size; a header asking for more than this is damage.
constexpr int kMaxSide = 16384;

QColor ColorRef(std::uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// One graphics object of the metafile's table.
struct MetaObject {
    enum Kind { Empty, Pen, Brush, Font, Other } Kind = Empty;
    QPen PenValue;
    QBrush BrushValue;
    int FontHeight = 0; // logical units; negative: character height
    bool Bold = false, Italic = false;
    QString Face;
};

QPen MakePen(int style, int width, std::uint32_t colour) {
    if ((style & 0x0F) == 5) return QPen(Qt::NoPen); // PS_NULL
    QPen pen(ColorRef(colour));
    pen.setWidthF(width <= 1 ? 0 : width); // 0: cosmetic one-pixel line, as width 0 or 1 draws
    static const Qt::PenStyle kStyles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine};
    pen.setStyle((style & 0x0F) < 5 ? kStyles[style & 0x0F] : Qt::SolidLine);
    return pen;
}

QBrush MakeBrush(int style, std::uint32_t colour, int hatch) {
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
    QPainter& P() { return painter_; }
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
        switch (o.Kind) {
        case MetaObject::Pen: painter_.setPen(o.PenValue); break;
        case MetaObject::Brush: painter_.setBrush(o.BrushValue); break;
        case MetaObject::Font: font_ = o; break;
        default: break;
        }
    }
    void text(double x, double y, const QString& s) {
        // Fonts need the GUI application's font database; without one, text is skipped.
        if (!QGuiApplication::instance() || s.isEmpty()) return;
        QFont f(font_.Face.isEmpty() ? QStringLiteral("Sans Serif") : font_.Face);
        f.setPixelSize(std::max(1, std::abs(font_.FontHeight ? font_.FontHeight : 12)));
        f.setBold(font_.Bold);
        f.setItalic(font_.Italic);
        painter_.save();
        painter_.setFont(f);
        painter_.setPen(textColour_);
        const QFontMetrics m(f);
        painter_.drawText(QPointF(x, y + ((textAlign_ & 8) ? 0 : m.ascent())), s); // TA_BOTTOM/BASELINE vs TA_TOP
        painter_.restore();
    }
    void dib(const std::uint8_t* dib, std::size_t n, const QRectF& dest, const QRect& src) {
        if (n < 40) return;
        const std::uint32_t header = Le32(dib);
        const int bits = Le16(dib + 14);
        const std::uint32_t used = Le32(dib + 32);
        if (header < 40 || header > n) return;
        const std::uint64_t colours = bits <= 8 ? (used ? used : (1u << bits)) : 0;
        // A BMP file around the device-independent bitmap, for the core reader.
        std::vector<std::uint8_t> file(14 + n);
        file[0] = 'B';
        file[1] = 'M';
        const std::uint32_t total = std::uint32_t(file.size());
        const std::uint32_t offset = std::uint32_t(14 + header + colours * 4);
        std::memcpy(&file[2], &total, 4);
        for (int i = 0; i < 4; ++i) file[10 + i] = std::uint8_t(offset >> (8 * i));
        std::memcpy(file.data() + 14, dib, n);
        Raster b;
        try {
            b = DecodeBmp(file.data(), file.size());
        } catch (const LoadError&) {
            return; // a broken embedded bitmap is skipped like an unknown record
        }
        b.setPixelFormat(PixelFormat::Bgr24);
        QImage img(b.width(), b.height(), QImage::Format_RGB888);
        for (int y = 0; y < b.height(); ++y) {
            const std::uint8_t* s = b.scanLine(y);
            std::uint8_t* d = img.scanLine(y);
            for (int x = 0; x < b.width(); ++x) d[3 * x] = s[3 * x + 2], d[3 * x + 1] = s[3 * x + 1], d[3 * x + 2] = s[3 * x];
        }
        painter_.drawImage(dest, img, src.isValid() ? QRectF(src) : QRectF(img.rect()));
    }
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
            if (objects_[i].Kind == MetaObject::Empty) return i;
        return objects_.size();
    }
    const MetaObject* get(std::size_t slot) const { return slot < objects_.size() ? &objects_[slot] : nullptr; }
    void release(std::size_t slot) {
        if (slot < objects_.size()) objects_[slot] = MetaObject{};
    }

private:
    std::vector<MetaObject> objects_;
};

QImage DrawWmf(const std::uint8_t* data, std::size_t size) {
    std::size_t pos = 0;
    int width = 0, height = 0;
    bool placeable = false;
    QRect bbox;
    if (size >= 22 && Le32(data) == kPlaceableKey) {
        const auto s16 = [&](std::size_t o) { return int(std::int16_t(Le16(data + o))); };
        const int left = s16(6), top = s16(8), right = s16(10), bottom = s16(12), inch = Le16(data + 14);
        if (inch == 0) DecodeFail(kFormat, "placeable header without units per inch");
        width = int(std::lround(std::abs(right - left) * kScreenDpi / inch));
        height = int(std::lround(std::abs(bottom - top) * kScreenDpi / inch));
        bbox = QRect(QPoint(left, top), QPoint(right, bottom));
        placeable = true;
        pos = 22;
    }
    if (size < pos + 18) DecodeFail(kFormat, "header is truncated");
    const int headerWords = Le16(data + pos + 2);
    if ((Le16(data + pos) != 1 && Le16(data + pos) != 2) || headerWords != 9) DecodeFail(kFormat, "not a metafile");
    pos += 18;

    // Without a placeable header the window extent gives the size: find it first.
    if (!placeable) {
        for (std::size_t p = pos; p + 6 <= size;) {
            const std::uint64_t words = Le32(data + p);
            const int fn = Le16(data + p + 4);
            if (words < 3 || p + words * 2 > size) break;
            if (fn == 0x020C && words >= 5) {
                height = std::abs(int(std::int16_t(Le16(data + p + 6))));
                width = std::abs(int(std::int16_t(Le16(data + p + 8))));
                break;
            }
            if (fn == 0) break;
            p += words * 2;
        }
    }
    if (width > kMaxSide || height > kMaxSide) throw SizeError("Invalid metafile file: drawing too large");
    CheckPictureBudget(kFormat, width, height, 24, size, 1e6);
    MetaCanvas canvas(width, height);
    if (placeable) {
        canvas.setWindowOrg(bbox.left(), bbox.top());
        canvas.setWindowExt(bbox.right() - bbox.left(), bbox.bottom() - bbox.top());
    }
    ObjectTable objects;
    while (pos + 6 <= size) {
        const std::uint64_t words = Le32(data + pos);
        const int fn = Le16(data + pos + 4);
        if (words < 3) DecodeFail(kFormat, "record size too small");
        if (words * 2 > size - pos) DecodeFail(kFormat, "record runs past the end of the file");
        const std::uint8_t* r = data + pos + 6;
        const std::size_t n = std::size_t(words * 2 - 6); // parameter bytes
        pos += std::size_t(words * 2);
        auto s16 = [&](std::size_t i) { return i * 2 + 2 <= n ? int(std::int16_t(Le16(r + 2 * i))) : 0; };
        auto u32 = [&](std::size_t i) { return i * 2 + 4 <= n ? Le32(r + 2 * i) : 0u; };
        auto points = [&](std::size_t first, int count) {
            QPolygonF poly;
            for (int i = 0; i < count && (first + 2 * i + 2) * 2 <= n; ++i) poly << QPointF(s16(first + 2 * i), s16(first + 2 * i + 1));
            return poly;
        };
        switch (fn) {
        case 0x0000: return canvas.finish(); // META_EOF
        case 0x020B: if (!placeable) canvas.setWindowOrg(s16(1), s16(0)); break;
        case 0x020C: if (!placeable) canvas.setWindowExt(s16(1), s16(0)); break;
        case 0x0209: canvas.textColour_ = ColorRef(u32(0)); break;
        case 0x012E: canvas.textAlign_ = s16(0); break;
        case 0x02FA: { // CREATEPENINDIRECT: style, width (x, y), colour
            MetaObject o;
            o.Kind = MetaObject::Pen;
            o.PenValue = MakePen(s16(0), s16(1), u32(3));
            objects.put(objects.firstFree(), o);
            break;
        }
        case 0x02FC: { // CREATEBRUSHINDIRECT: style, colour, hatch
            MetaObject o;
            o.Kind = MetaObject::Brush;
            o.BrushValue = MakeBrush(s16(0), u32(1), s16(3));
            objects.put(objects.firstFree(), o);
            break;
        }
        case 0x02FB: { // CREATEFONTINDIRECT
            MetaObject o;
            o.Kind = MetaObject::Font;
            o.FontHeight = s16(0);
            o.Bold = s16(4) >= 600;
            o.Italic = n > 10 && r[10] != 0;
            if (n > 18) {
                std::size_t len = 0;
                while (18 + len < n && r[18 + len] && len < 32) ++len;
                o.Face = QString::fromLatin1(reinterpret_cast<const char*>(r + 18), int(len));
            }
            objects.put(objects.firstFree(), o);
            break;
        }
        case 0x00F7: case 0x01F9: case 0x06FF: case 0x0142: case 0x01F8: { // palettes, patterns, regions
            MetaObject o;
            o.Kind = MetaObject::Other; // takes a slot so later indices stay right
            objects.put(objects.firstFree(), o);
            break;
        }
        case 0x012D: if (const MetaObject* o = objects.get(std::size_t(s16(0)))) canvas.select(*o); break;
        case 0x01F0: objects.release(std::size_t(s16(0))); break;
        case 0x0214: canvas.current = QPointF(s16(1), s16(0)); break;
        case 0x0213: {
            const QPointF to(s16(1), s16(0));
            canvas.P().drawLine(canvas.current, to);
            canvas.current = to;
            break;
        }
        case 0x041B: canvas.P().drawRect(QRectF(QPointF(s16(3), s16(2)), QPointF(s16(1) - 1, s16(0) - 1))); break;
        case 0x0418: canvas.P().drawEllipse(QRectF(QPointF(s16(3), s16(2)), QPointF(s16(1), s16(0)))); break;
        case 0x061C:
            canvas.P().drawRoundedRect(QRectF(QPointF(s16(5), s16(4)), QPointF(s16(3), s16(2))), s16(1) / 2.0, s16(0) / 2.0);
            break;
        case 0x0324: canvas.P().drawPolygon(points(1, s16(0))); break;
        case 0x0325: canvas.P().drawPolyline(points(1, s16(0))); break;
        case 0x0538: { // POLYPOLYGON
            const int polys = s16(0);
            std::size_t at = 1 + std::size_t(std::max(polys, 0));
            QPainterPath path;
            for (int i = 0; i < polys && (at + 1) * 2 <= n; ++i) {
                const int count = s16(1 + i);
                path.addPolygon(points(at, count));
                path.closeSubpath();
                at += 2 * std::size_t(std::max(count, 0));
            }
            canvas.P().drawPath(path);
            break;
        }
        case 0x041F: { // SETPIXEL: colour, y, x
            canvas.P().save();
            canvas.P().setPen(QPen(ColorRef(u32(0)), 0));
            canvas.P().drawPoint(QPointF(s16(3), s16(2)));
            canvas.P().restore();
            break;
        }
        case 0x0521: { // TEXTOUT: count, string (even length), y, x
            const int count = std::max(0, s16(0));
            const std::size_t padded = (std::size_t(count) + 1) & ~std::size_t(1);
            if (2 + padded + 4 > n) break;
            const QString s = QString::fromLatin1(reinterpret_cast<const char*>(r + 2), count);
            const std::size_t yi = (2 + padded) / 2;
            canvas.text(s16(yi + 1), s16(yi), s);
            break;
        }
        case 0x0A32: { // EXTTEXTOUT: y, x, count, options, [rect], string
            const int count = std::max(0, s16(2));
            const int options = s16(3);
            const std::size_t at = 8 + ((options & 0x0006) ? 8 : 0);
            if (at + std::size_t(count) > n) break;
            canvas.text(s16(1), s16(0), QString::fromLatin1(reinterpret_cast<const char*>(r + at), count));
            break;
        }
        case 0x0F43: { // STRETCHDIB: rop, usage, srcH, srcW, srcY, srcX, dstH, dstW, dstY, dstX, DIB
            if (n < 22) break;
            canvas.dib(r + 22, n - 22, QRectF(s16(10), s16(9), s16(8), s16(7)), QRect(s16(6), s16(5), s16(4), s16(3)));
            break;
        }
        case 0x0B41: { // DIBSTRETCHBLT: rop, srcH, srcW, srcY, srcX, dstH, dstW, dstY, dstX, DIB
            if (n < 20) break;
            canvas.dib(r + 20, n - 20, QRectF(s16(9), s16(8), s16(7), s16(6)), QRect(s16(5), s16(4), s16(3), s16(2)));
            break;
        }
        default: break; // records we do not draw
        }
    }
    return canvas.finish();
}

QImage DrawEmf(const std::uint8_t* data, std::size_t size) {
    if (size < 88) DecodeFail(kFormat, "header is truncated");
    const auto s32 = [&](std::size_t o) { return std::int32_t(Le32(data + o)); };
    // Header values are any 32-bit numbers: sizes and scaled positions are worked out in
    // 64 bits and doubles, and only what the picture limits allow becomes an int.
    const std::int64_t boundsL = s32(8), boundsT = s32(12), boundsR = s32(16), boundsB = s32(20);
    const std::int64_t frameL = s32(24), frameT = s32(28), frameR = s32(32), frameB = s32(36);
    const std::int64_t devW = s32(72), devH = s32(76), mmW = s32(80), mmH = s32(84);
    const std::int64_t frameW = frameR - frameL + 1, frameH = frameB - frameT + 1;
    double wide, high, orgX, orgY;
    if (frameW > 0 && frameH > 0 && devW > 0 && devH > 0 && mmW > 0 && mmH > 0) {
        // The frame is in 0.01 mm; the reference device's pixels per millimetre map it.
        wide = std::round(double(frameW - 1) * double(devW) / (double(mmW) * 100.0));
        high = std::round(double(frameH - 1) * double(devH) / (double(mmH) * 100.0));
        orgX = std::round(double(frameL) * double(devW) / (double(mmW) * 100.0));
        orgY = std::round(double(frameT) * double(devH) / (double(mmH) * 100.0));
    } else {
        wide = double(boundsR - boundsL + 1);
        high = double(boundsB - boundsT + 1);
        orgX = double(boundsL);
        orgY = double(boundsT);
    }
    if (wide > kMaxSide || high > kMaxSide) throw SizeError("Invalid metafile file: drawing too large");
    if (wide < 1 || high < 1) DecodeFail(kFormat, "invalid image size");
    // The window origin only shifts the drawing: one far outside any drawing is kept in range.
    constexpr double kMaxOrigin = 1 << 28;
    const int width = int(wide), height = int(high);
    const QRect logical(int(std::clamp(orgX, -kMaxOrigin, kMaxOrigin)), int(std::clamp(orgY, -kMaxOrigin, kMaxOrigin)),
                        width, height);
    if (width > kMaxSide || height > kMaxSide) throw SizeError("Invalid metafile file: drawing too large");
    CheckPictureBudget(kFormat, width, height, 24, size, 1e6);
    MetaCanvas canvas(width, height);
    canvas.setWindowOrg(logical.left(), logical.top());
    canvas.setWindowExt(logical.width(), logical.height());
    ObjectTable objects;
    std::size_t pos = 0;
    bool windowSet = false;
    while (pos + 8 <= size) {
        const std::uint32_t type = Le32(data + pos), len = Le32(data + pos + 4);
        if (len < 8 || (len & 3)) DecodeFail(kFormat, "invalid record size");
        if (len > size - pos) DecodeFail(kFormat, "record runs past the end of the file");
        const std::uint8_t* r = data + pos + 8;
        const std::size_t n = len - 8;
        pos += len;
        auto i32 = [&](std::size_t o) { return o + 4 <= n ? std::int32_t(Le32(r + o)) : 0; };
        auto i16 = [&](std::size_t o) { return o + 2 <= n ? int(std::int16_t(Le16(r + o))) : 0; };
        auto poly32 = [&](std::size_t at, std::int64_t count) {
            QPolygonF p;
            for (std::int64_t i = 0; i < count && at + 8 * std::size_t(i) + 8 <= n; ++i)
                p << QPointF(i32(at + 8 * i), i32(at + 8 * i + 4));
            return p;
        };
        auto poly16 = [&](std::size_t at, std::int64_t count) {
            QPolygonF p;
            for (std::int64_t i = 0; i < count && at + 4 * std::size_t(i) + 4 <= n; ++i)
                p << QPointF(i16(at + 4 * i), i16(at + 4 * i + 2));
            return p;
        };
        auto rect = [&](std::size_t o) { return QRectF(QPointF(i32(o), i32(o + 4)), QPointF(i32(o + 8), i32(o + 12))); };
        switch (type) {
        case 14: return canvas.finish(); // EMR_EOF
        case 9:  // SETWINDOWEXTEX
            if (!windowSet) canvas.setWindowOrg(0, 0);
            windowSet = true;
            canvas.setWindowExt(i32(0), i32(4));
            break;
        case 10: canvas.setWindowOrg(i32(0), i32(4)); break; // SETWINDOWORGEX
        case 24: canvas.textColour_ = ColorRef(Le32(r)); break;
        case 22: canvas.textAlign_ = i32(0); break;
        case 27: canvas.current = QPointF(i32(0), i32(4)); break; // MOVETOEX
        case 54: {                                               // LINETO
            const QPointF to(i32(0), i32(4));
            canvas.P().drawLine(canvas.current, to);
            canvas.current = to;
            break;
        }
        case 38: { // CREATEPEN: ih, style, width (x, y), colour
            MetaObject o;
            o.Kind = MetaObject::Pen;
            o.PenValue = MakePen(i32(4), i32(8), std::uint32_t(i32(16)));
            objects.put(std::uint32_t(i32(0)), o);
            break;
        }
        case 95: { // EXTCREATEPEN: ih, offBmi, cbBmi, offBits, cbBits, style, width, brush style, colour
            MetaObject o;
            o.Kind = MetaObject::Pen;
            o.PenValue = MakePen(i32(20), i32(24), std::uint32_t(i32(32)));
            objects.put(std::uint32_t(i32(0)), o);
            break;
        }
        case 39: { // CREATEBRUSHINDIRECT: ih, style, colour, hatch
            MetaObject o;
            o.Kind = MetaObject::Brush;
            o.BrushValue = MakeBrush(i32(4), std::uint32_t(i32(8)), i32(12));
            objects.put(std::uint32_t(i32(0)), o);
            break;
        }
        case 82: { // EXTCREATEFONTINDIRECTW: ih, LOGFONTW
            MetaObject o;
            o.Kind = MetaObject::Font;
            o.FontHeight = i32(4);
            o.Bold = i32(20) >= 600;
            o.Italic = n > 24 && r[24];
            QString face;
            for (std::size_t k = 32; k + 2 <= n && k < 32 + 64; k += 2) {
                const char16_t ch = char16_t(Le16(r + k));
                if (!ch) break;
                face += QChar(ch);
            }
            o.Face = face;
            objects.put(std::uint32_t(i32(0)), o);
            break;
        }
        case 37: { // SELECTOBJECT
            const std::uint32_t ih = std::uint32_t(i32(0));
            if (ih & 0x80000000u) { // stock objects
                switch (ih & 0x7FFFFFFFu) {
                case 0: canvas.P().setBrush(Qt::white); break;
                case 1: canvas.P().setBrush(QColor(192, 192, 192)); break;
                case 2: canvas.P().setBrush(QColor(128, 128, 128)); break;
                case 3: canvas.P().setBrush(QColor(64, 64, 64)); break;
                case 4: canvas.P().setBrush(Qt::black); break;
                case 5: canvas.P().setBrush(Qt::NoBrush); break;
                case 6: canvas.P().setPen(QPen(Qt::white, 0)); break;
                case 7: canvas.P().setPen(QPen(Qt::black, 0)); break;
                case 8: canvas.P().setPen(Qt::NoPen); break;
                default: break;
                }
            } else if (const MetaObject* o = objects.get(ih)) {
                canvas.select(*o);
            }
            break;
        }
        case 40: objects.release(std::uint32_t(i32(0))); break;
        case 43: canvas.P().drawRect(rect(0).adjusted(0, 0, -1, -1)); break;   // RECTANGLE
        case 42: canvas.P().drawEllipse(rect(0)); break;                      // ELLIPSE
        case 44: canvas.P().drawRoundedRect(rect(0), i32(16) / 2.0, i32(20) / 2.0); break;
        case 3: canvas.P().drawPolygon(poly32(20, i32(16))); break;           // POLYGON
        case 4: canvas.P().drawPolyline(poly32(20, i32(16))); break;          // POLYLINE
        case 86: canvas.P().drawPolygon(poly16(20, i32(16))); break;          // POLYGON16
        case 87: canvas.P().drawPolyline(poly16(20, i32(16))); break;         // POLYLINE16
        case 91: case 8: {                                                     // POLYPOLYGON16 / POLYPOLYGON
            const std::int64_t polys = i32(16), total = i32(20);
            if (polys < 0 || polys > 1 << 20 || total < 0) break;
            std::size_t at = 24 + 4 * std::size_t(polys);
            QPainterPath path;
            for (std::int64_t k = 0; k < polys; ++k) {
                const std::int64_t count = i32(24 + 4 * std::size_t(k));
                if (count < 0 || count > (1 << 24)) break;
                path.addPolygon(type == 91 ? poly16(at, count) : poly32(at, count));
                path.closeSubpath();
                at += std::size_t(count) * (type == 91 ? 4 : 8);
            }
            canvas.P().drawPath(path);
            break;
        }
        case 15: { // SETPIXELV: point, colour
            canvas.P().save();
            canvas.P().setPen(QPen(ColorRef(std::uint32_t(i32(8))), 0));
            canvas.P().drawPoint(QPointF(i32(0), i32(4)));
            canvas.P().restore();
            break;
        }
        case 84: { // EXTTEXTOUTW: bounds, mode, xScale, yScale, EMRTEXT
            const std::size_t t = 28;
            const std::int64_t chars = i32(t + 8);
            const std::int64_t off = i32(t + 12);
            if (chars <= 0 || off < 8 || std::size_t(off - 8) + 2 * std::size_t(chars) > n) break;
            QString s;
            for (std::int64_t k = 0; k < chars; ++k) s += QChar(char16_t(Le16(r + (off - 8) + 2 * k)));
            canvas.text(i32(t), i32(t + 4), s);
            break;
        }
        case 81: { // STRETCHDIBITS
            const std::int64_t offBmi = i32(48), cbBmi = i32(52), offBits = i32(56), cbBits = i32(60);
            if (offBmi < 8 || cbBmi < 40 || offBits < 8 || cbBits < 0) break;
            if (std::size_t(offBmi - 8) + std::size_t(cbBmi) > n || std::size_t(offBits - 8) + std::size_t(cbBits) > n) break;
            std::vector<std::uint8_t> dib(r + (offBmi - 8), r + (offBmi - 8) + cbBmi);
            dib.insert(dib.end(), r + (offBits - 8), r + (offBits - 8) + cbBits);
            // The source rectangle is kept where its right and bottom edges fit an int.
            auto edge = [&](std::size_t o) { return std::clamp(i32(o), -(1 << 28), 1 << 28); };
            canvas.dib(dib.data(), dib.size(), QRectF(i32(16), i32(20), i32(72), i32(76)),
                       QRect(edge(24), edge(28), edge(32), edge(36)));
            break;
        }
        default: break;
        }
    }
    return canvas.finish();
}

} // namespace

Raster DecodeMetafile(const std::uint8_t* data, std::size_t size, PictureParams& params) {
    const bool emf = size >= 44 && Le32(data) == 1 && Le32(data + 40) == kEmfSignature;
    const QImage img = emf ? DrawEmf(data, size) : DrawWmf(data, size);
    Raster out(img.width(), img.height());
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* s = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) PutBgr(out, x, y, std::uint8_t(qRed(s[x])), std::uint8_t(qGreen(s[x])), std::uint8_t(qBlue(s[x])));
    }
    (void)params; // a metafile records nothing: frames written after it stay 24 bits
    return out;
}

} // namespace kv
