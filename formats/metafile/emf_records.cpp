// EMF records by their type numbers; the ones not listed are skipped.
#include "formats/metafile/emf_records.h"

#include "core/errors.h"
#include "formats/decoder_common.h"
#include "formats/metafile/metafile_canvas.h"

#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kv::metafile {

namespace {

// Record types.
constexpr std::uint32_t kEmrEof = 14;
// Each constant is compared with the type word that opens a record. A record whose type matches
// none of them goes to the default case and is skipped.
constexpr std::uint32_t kEmrSetWindowExtEx = 9;
constexpr std::uint32_t kEmrSetWindowOrgEx = 10;
constexpr std::uint32_t kEmrSetTextColor = 24;
constexpr std::uint32_t kEmrSetTextAlign = 22;
constexpr std::uint32_t kEmrMoveToEx = 27;
constexpr std::uint32_t kEmrLineTo = 54;
constexpr std::uint32_t kEmrCreatePen = 38;
constexpr std::uint32_t kEmrExtCreatePen = 95;
constexpr std::uint32_t kEmrCreateBrushIndirect = 39;
constexpr std::uint32_t kEmrExtCreateFontIndirectW = 82;
constexpr std::uint32_t kEmrSelectObject = 37;
constexpr std::uint32_t kEmrDeleteObject = 40;
constexpr std::uint32_t kEmrRectangle = 43;
constexpr std::uint32_t kEmrEllipse = 42;
constexpr std::uint32_t kEmrRoundRect = 44;
constexpr std::uint32_t kEmrPolygon = 3;
constexpr std::uint32_t kEmrPolyline = 4;
constexpr std::uint32_t kEmrPolygon16 = 86;
constexpr std::uint32_t kEmrPolyline16 = 87;
constexpr std::uint32_t kEmrPolyPolygon16 = 91;
constexpr std::uint32_t kEmrPolyPolygon = 8;
constexpr std::uint32_t kEmrSetPixelV = 15;
constexpr std::uint32_t kEmrExtTextOutW = 84;
constexpr std::uint32_t kEmrStretchDiBits = 81;

} // namespace

// Reads the header to get the picture's pixel size and logical origin. It then walks the records
// in order, each one changing canvas state or the ObjectTable or drawing through the painter,
// until EOF or the end of the data.
QImage DrawEmf(const std::uint8_t* data, std::size_t size) {
    // The last header field read is the millimetre height, at 84..87.
    if (size < 88) DecodeFail(kFormat, "header is truncated");
    const auto s32 = [&](std::size_t o) { return std::int32_t(Le32(data + o)); };
    // Header values are any 32-bit numbers: sizes and scaled positions are worked out in
    // 64 bits and doubles, and only what the picture limits allow becomes an int.
    const std::int64_t boundsL = s32(8), boundsT = s32(12), boundsR = s32(16), boundsB = s32(20);
    const std::int64_t frameL = s32(24), frameT = s32(28), frameR = s32(32), frameB = s32(36);
    const std::int64_t devW = s32(72), devH = s32(76), mmW = s32(80), mmH = s32(84);
    // Frame and bounds edges are inclusive, hence the +1 here and the -1 below.
    const std::int64_t frameW = frameR - frameL + 1, frameH = frameB - frameT + 1;
    double wide, high, orgX, orgY;
    if (frameW > 0 && frameH > 0 && devW > 0 && devH > 0 && mmW > 0 && mmH > 0) {
        // The frame is in 0.01 mm; the reference device's pixels per millimetre map it.
        wide = std::round(double(frameW - 1) * double(devW) / (double(mmW) * 100.0));
        high = std::round(double(frameH - 1) * double(devH) / (double(mmH) * 100.0));
        orgX = std::round(double(frameL) * double(devW) / (double(mmW) * 100.0));
        orgY = std::round(double(frameT) * double(devH) / (double(mmH) * 100.0));
    } else {
        // Used when any frame or device value is not positive. Bounds are already in pixels, so
        // 0..99 gives 100.
        wide = double(boundsR - boundsL + 1);
        high = double(boundsB - boundsT + 1);
        orgX = double(boundsL);
        orgY = double(boundsT);
    }
    // Checked while the values are still doubles, before the int conversion.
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
    // Until a window record arrives, logical units match the frame's pixel rectangle.
    canvas.setWindowOrg(logical.left(), logical.top());
    canvas.setWindowExt(logical.width(), logical.height());
    ObjectTable objects;
    std::size_t pos = 0;
    // The first SETWINDOWEXTEX resets the origin to 0,0 once. Later extent records keep whatever
    // origin is current.
    bool windowSet = false;
    while (pos + 8 <= size) {
        const std::uint32_t type = Le32(data + pos), len = Le32(data + pos + 4);
        // The length covers the 8-byte type and length header and must be a multiple of 4 that
        // fits in the remaining data.
        if (len < 8 || (len & 3)) DecodeFail(kFormat, "invalid record size");
        if (len > size - pos) DecodeFail(kFormat, "record runs past the end of the file");
        const std::uint8_t* r = data + pos + 8;
        const std::size_t n = len - 8;
        // Advanced before the switch, so a break moves on to the next record.
        pos += len;
        // Offsets count from after the 8-byte header. A field past the record's end reads as 0, so
        // a short record draws with zeros.
        auto i32 = [&](std::size_t o) { return o + 4 <= n ? std::int32_t(Le32(r + o)) : 0; };
        auto i16 = [&](std::size_t o) { return o + 2 <= n ? int(std::int16_t(Le16(r + o))) : 0; };
        // 8 bytes per point; reading stops at count or at the record's end, whichever comes first.
        auto poly32 = [&](std::size_t at, std::int64_t count) {
            QPolygonF p;
            for (std::int64_t i = 0; i < count && at + 8 * std::size_t(i) + 8 <= n; ++i)
                p << QPointF(i32(at + 8 * i), i32(at + 8 * i + 4));
            return p;
        };
        // The 16-bit form packs each point into 4 bytes.
        auto poly16 = [&](std::size_t at, std::int64_t count) {
            QPolygonF p;
            for (std::int64_t i = 0; i < count && at + 4 * std::size_t(i) + 4 <= n; ++i)
                p << QPointF(i16(at + 4 * i), i16(at + 4 * i + 2));
            return p;
        };
        // Reads left, top, right and bottom as two opposite corners.
        auto rect = [&](std::size_t o) { return QRectF(QPointF(i32(o), i32(o + 4)), QPointF(i32(o + 8), i32(o + 12))); };
        switch (type) {
        // Any data after EOF is ignored.
        case kEmrEof: return canvas.finish(); // EMR_EOF
        case kEmrSetWindowExtEx:  // SETWINDOWEXTEX
            if (!windowSet) canvas.setWindowOrg(0, 0);
            windowSet = true;
            canvas.setWindowExt(i32(0), i32(4));
            break;
        case kEmrSetWindowOrgEx: canvas.setWindowOrg(i32(0), i32(4)); break; // SETWINDOWORGEX
        case kEmrSetTextColor: canvas.textColour_ = ColorRef(Le32(r)); break;
        case kEmrSetTextAlign: canvas.textAlign_ = i32(0); break;
        case kEmrMoveToEx: canvas.current = QPointF(i32(0), i32(4)); break; // MOVETOEX
        case kEmrLineTo: {                                               // LINETO
            const QPointF to(i32(0), i32(4));
            canvas.painter().drawLine(canvas.current, to);
            canvas.current = to;
            break;
        }
        case kEmrCreatePen: { // CREATEPEN: ih, style, width (x, y), colour
            MetaObject o;
            o.kind = MetaObject::Pen;
            // Width comes from the x field at 8; the y field at 12 is unused.
            o.pen = MakePen(i32(4), i32(8), std::uint32_t(i32(16)));
            objects.put(std::uint32_t(i32(0)), o);
            break;
        }
        case kEmrExtCreatePen: { // EXTCREATEPEN: ih, offBmi, cbBmi, offBits, cbBits, style, width, brush style, colour
            MetaObject o;
            o.kind = MetaObject::Pen;
            // The bitmap fields at 4..16 and the brush style at 28 are not read.
            o.pen = MakePen(i32(20), i32(24), std::uint32_t(i32(32)));
            objects.put(std::uint32_t(i32(0)), o);
            break;
        }
        case kEmrCreateBrushIndirect: { // CREATEBRUSHINDIRECT: ih, style, colour, hatch
            MetaObject o;
            o.kind = MetaObject::Brush;
            o.brush = MakeBrush(i32(4), std::uint32_t(i32(8)), i32(12));
            objects.put(std::uint32_t(i32(0)), o);
            break;
        }
        case kEmrExtCreateFontIndirectW: { // EXTCREATEFONTINDIRECTW: ih, LOGFONTW
            MetaObject o;
            o.kind = MetaObject::Font;
            // LOGFONTW starts at 4: height at 4, weight at 20 (600 or more is bold), italic byte
            // at 24, face name at 32.
            o.fontHeight = i32(4);
            o.bold = i32(20) >= 600;
            o.italic = n > 24 && r[24];
            QString face;
            // Stops at a zero unit, after 32 units, or at the record's end.
            for (std::size_t k = 32; k + 2 <= n && k < 32 + 64; k += 2) {
                const char16_t ch = char16_t(Le16(r + k));
                if (!ch) break;
                face += QChar(ch);
            }
            o.face = face;
            objects.put(std::uint32_t(i32(0)), o);
            break;
        }
        case kEmrSelectObject: { // SELECTOBJECT
            const std::uint32_t ih = std::uint32_t(i32(0));
            // A set high bit marks a stock object: 0..5 are brushes from white to null, and 6..8
            // are the white, black and null pens. Other numbers change nothing.
            if (ih & 0x80000000u) { // stock objects
                switch (ih & 0x7FFFFFFFu) {
                case 0: canvas.painter().setBrush(Qt::white); break;
                case 1: canvas.painter().setBrush(QColor(192, 192, 192)); break;
                case 2: canvas.painter().setBrush(QColor(128, 128, 128)); break;
                case 3: canvas.painter().setBrush(QColor(64, 64, 64)); break;
                case 4: canvas.painter().setBrush(Qt::black); break;
                case 5: canvas.painter().setBrush(Qt::NoBrush); break;
                case 6: canvas.painter().setPen(QPen(Qt::white, 0)); break;
                case 7: canvas.painter().setPen(QPen(Qt::black, 0)); break;
                case 8: canvas.painter().setPen(Qt::NoPen); break;
                default: break;
                }
            } else if (const MetaObject* o = objects.get(ih)) {
                canvas.select(*o);
            }
            break;
        }
        case kEmrDeleteObject: objects.release(std::uint32_t(i32(0))); break;
        // Right and bottom are pulled in by one, so a rectangle from 0,0 to 10,10 is drawn 9 units
        // wide.
        case kEmrRectangle: canvas.painter().drawRect(rect(0).adjusted(0, 0, -1, -1)); break;   // RECTANGLE
        case kEmrEllipse: canvas.painter().drawEllipse(rect(0)); break;                      // ELLIPSE
        // The corner sizes at 16 and 20 are halved to radii: 20 by 10 gives 10 and 5.
        case kEmrRoundRect: canvas.painter().drawRoundedRect(rect(0), i32(16) / 2.0, i32(20) / 2.0); break;
        // Bounds sit at 0..15, the point count at 16, and the points start at 20.
        case kEmrPolygon: canvas.painter().drawPolygon(poly32(20, i32(16))); break;           // POLYGON
        case kEmrPolyline: canvas.painter().drawPolyline(poly32(20, i32(16))); break;          // POLYLINE
        case kEmrPolygon16: canvas.painter().drawPolygon(poly16(20, i32(16))); break;          // POLYGON16
        case kEmrPolyline16: canvas.painter().drawPolyline(poly16(20, i32(16))); break;         // POLYLINE16
        case kEmrPolyPolygon16: case kEmrPolyPolygon: {                                                     // POLYPOLYGON16 / POLYPOLYGON
            // The total at 20 is only checked for sign. Per-polygon counts start at 24, and the
            // points follow them.
            const std::int64_t polys = i32(16), total = i32(20);
            if (polys < 0 || polys > 1 << 20 || total < 0) break;
            // Example: 16-bit polygons of 3 and 4 points put their counts at 24 and 28 and their
            // points at 32 and 32 + 3*4 = 44.
            std::size_t at = 24 + 4 * std::size_t(polys);
            QPainterPath path;
            for (std::int64_t k = 0; k < polys; ++k) {
                const std::int64_t count = i32(24 + 4 * std::size_t(k));
                // A bad count stops reading, but the polygons gathered so far are still drawn.
                if (count < 0 || count > (1 << 24)) break;
                path.addPolygon(type == kEmrPolyPolygon16 ? poly16(at, count) : poly32(at, count));
                // Each polygon becomes its own closed subpath, and all are filled in one drawPath.
                path.closeSubpath();
                at += std::size_t(count) * (type == kEmrPolyPolygon16 ? 4 : 8);
            }
            canvas.painter().drawPath(path);
            break;
        }
        case kEmrSetPixelV: { // SETPIXELV: point, colour
            // Save and restore keep the selected pen after the one point is drawn in the colour at
            // 8.
            canvas.painter().save();
            canvas.painter().setPen(QPen(ColorRef(std::uint32_t(i32(8))), 0));
            canvas.painter().drawPoint(QPointF(i32(0), i32(4)));
            canvas.painter().restore();
            break;
        }
        case kEmrExtTextOutW: { // EXTTEXTOUTW: bounds, mode, xScale, yScale, EMRTEXT
            // EMRTEXT starts after the bounds, mode and two scales: reference point at 28,
            // character count at 36, string offset at 40.
            const std::size_t t = 28;
            const std::int64_t chars = i32(t + 8);
            const std::int64_t off = i32(t + 12);
            // The string offset counts from the record's start, hence -8. Text that would run past
            // the record is dropped.
            if (chars <= 0 || off < 8 || std::size_t(off - 8) + 2 * std::size_t(chars) > n) break;
            QString s;
            for (std::int64_t k = 0; k < chars; ++k) s += QChar(char16_t(Le16(r + (off - 8) + 2 * k)));
            canvas.text(i32(t), i32(t + 4), s);
            break;
        }
        case kEmrStretchDiBits: { // STRETCHDIBITS
            const std::int64_t offBmi = i32(48), cbBmi = i32(52), offBits = i32(56), cbBits = i32(60);
            // Refuses a header under 40 bytes and offsets that point into the 8-byte record
            // header.
            if (offBmi < 8 || cbBmi < 40 || offBits < 8 || cbBits < 0) break;
            if (std::size_t(offBmi - 8) + std::size_t(cbBmi) > n || std::size_t(offBits - 8) + std::size_t(cbBits) > n) break;
            // Header and bits may lie apart in the record, so they are joined, header first, into
            // one buffer.
            std::vector<std::uint8_t> dib(r + (offBmi - 8), r + (offBmi - 8) + cbBmi);
            dib.insert(dib.end(), r + (offBits - 8), r + (offBits - 8) + cbBits);
            // The source rectangle is kept where its right and bottom edges fit an int.
            auto edge = [&](std::size_t o) { return std::clamp(i32(o), -(1 << 28), 1 << 28); };
            // The destination takes its position from 16 and 20 and its size from 72 and 76. The
            // source rectangle reads x, y, width and height from 24..36.
            canvas.dib(dib.data(), dib.size(), QRectF(i32(16), i32(20), i32(72), i32(76)),
                       QRect(edge(24), edge(28), edge(32), edge(36)));
            break;
        }
        default: break;
        }
    }
    return canvas.finish();
}

} // namespace kv::metafile
