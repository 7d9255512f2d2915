// WMF records by their function numbers; the ones not listed are skipped.
#include "formats/metafile/wmf_records.h"

#include "core/errors.h"
#include "formats/decoder_common.h"
#include "formats/metafile/metafile_canvas.h"

#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace kv::metafile {

namespace {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr double kScreenDpi = 96.0;

// Record function numbers.
constexpr int kMetaEof = 0x0000;
constexpr int kMetaSetWindowOrg = 0x020B;
constexpr int kMetaSetWindowExt = 0x020C;
constexpr int kMetaSetTextColor = 0x0209;
constexpr int kMetaSetTextAlign = 0x012E;
constexpr int kMetaCreatePenIndirect = 0x02FA;
constexpr int kMetaCreateBrushIndirect = 0x02FC;
constexpr int kMetaCreateFontIndirect = 0x02FB;
constexpr int kMetaCreatePalette = 0x00F7;
constexpr int kMetaCreatePatternBrush = 0x01F9;
constexpr int kMetaCreateRegion = 0x06FF;
constexpr int kMetaDibCreatePatternBrush = 0x0142;
constexpr int kMetaCreateBitmapIndirect = 0x01F8;
constexpr int kMetaSelectObject = 0x012D;
constexpr int kMetaDeleteObject = 0x01F0;
constexpr int kMetaMoveTo = 0x0214;
constexpr int kMetaLineTo = 0x0213;
constexpr int kMetaRectangle = 0x041B;
constexpr int kMetaEllipse = 0x0418;
constexpr int kMetaRoundRect = 0x061C;
constexpr int kMetaPolygon = 0x0324;
constexpr int kMetaPolyline = 0x0325;
constexpr int kMetaPolyPolygon = 0x0538;
constexpr int kMetaSetPixel = 0x041F;
constexpr int kMetaTextOut = 0x0521;
constexpr int kMetaExtTextOut = 0x0A32;
constexpr int kMetaStretchDib = 0x0F43;
constexpr int kMetaDibStretchBlt = 0x0B41;

} // namespace

// Sizes the canvas first: from the placeable box scaled to 96 dpi, or else from the first
// SETWINDOWEXT record that a pre-scan finds. It then replays records from just after the 18-byte
// metafile header until META_EOF or the end of the data. A record shorter than three words, or one
// running past the data, throws.
QImage DrawWmf(const std::uint8_t* data, std::size_t size) {
    std::size_t pos = 0;
    int width = 0, height = 0;
    bool placeable = false;
    QRect bbox;
    // A placeable header is 22 bytes holding the bounding box (left, top, right, bottom as signed
    // 16-bit values at bytes 6 to 13) and units per inch at byte 14.
    if (size >= 22 && Le32(data) == kPlaceableKey) {
        const auto s16 = [&](std::size_t o) { return int(std::int16_t(Le16(data + o))); };
        const int left = s16(6), top = s16(8), right = s16(10), bottom = s16(12), inch = Le16(data + 14);
        if (inch == 0) DecodeFail(kFormat, "placeable header without units per inch");
        // Box units become pixels at 96 dpi: a box 1440 units wide at 1440 units per inch gives
        // 1440 * 96 / 1440 = 96 pixels; abs keeps reversed boxes positive.
        width = int(std::lround(std::abs(right - left) * kScreenDpi / inch));
        height = int(std::lround(std::abs(bottom - top) * kScreenDpi / inch));
        bbox = QRect(QPoint(left, top), QPoint(right, bottom));
        placeable = true;
        pos = 22;
    }
    // The metafile header takes 18 bytes: its type must be 1 or 2, and its size in words (at byte
    // 2) must be 9.
    if (size < pos + 18) DecodeFail(kFormat, "header is truncated");
    const int headerWords = Le16(data + pos + 2);
    if ((Le16(data + pos) != 1 && Le16(data + pos) != 2) || headerWords != 9) DecodeFail(kFormat, "not a metafile");
    pos += 18;

    // Without a placeable header the window extent gives the size: find it first.
    if (!placeable) {
        // Each record is a 32-bit size in 16-bit words, a 16-bit function number, then parameters;
        // words is 64-bit so that p + words * 2 cannot wrap.
        for (std::size_t p = pos; p + 6 <= size;) {
            const std::uint64_t words = Le32(data + p);
            const int fn = Le16(data + p + 4);
            if (words < 3 || p + words * 2 > size) break;
            if (fn == kMetaSetWindowExt && words >= 5) {
                // SETWINDOWEXT stores y before x, so the first parameter is the height; abs turns
                // a negative (flipped) extent into a positive size.
                height = std::abs(int(std::int16_t(Le16(data + p + 6))));
                width = std::abs(int(std::int16_t(Le16(data + p + 8))));
                break;
            }
            if (fn == kMetaEof) break;
            p += words * 2;
        }
    }
    if (width > kMaxSide || height > kMaxSide) throw SizeError("Invalid metafile file: drawing too large");
    CheckPictureBudget(kFormat, width, height, 24, size, 1e6);
    MetaCanvas canvas(width, height);
    // The window is mapped onto the placeable box so logical coordinates scale into the pixel
    // size; the metafile's own window records are then ignored (see the SETWINDOWORG and
    // SETWINDOWEXT cases).
    if (placeable) {
        canvas.setWindowOrg(bbox.left(), bbox.top());
        canvas.setWindowExt(bbox.right() - bbox.left(), bbox.bottom() - bbox.top());
    }
    // WMF records name no slot: each created object takes the lowest free slot, so every creation,
    // including undrawn kinds, must be put in record order.
    ObjectTable objects;
    while (pos + 6 <= size) {
        const std::uint64_t words = Le32(data + pos);
        const int fn = Le16(data + pos + 4);
        // A size below three words leaves no room for the size and function fields; zero would
        // also keep pos from advancing.
        if (words < 3) DecodeFail(kFormat, "record size too small");
        // Comparing against size - pos cannot overflow, and the loop condition guarantees that at
        // least six bytes remain.
        if (words * 2 > size - pos) DecodeFail(kFormat, "record runs past the end of the file");
        const std::uint8_t* r = data + pos + 6;
        // For example, a 5-word record spans 10 bytes, 4 of which are parameters.
        const std::size_t n = std::size_t(words * 2 - 6); // parameter bytes
        pos += std::size_t(words * 2);
        // A parameter past the record's end reads as 0, so short records draw with zeros instead
        // of reading further.
        auto s16 = [&](std::size_t i) { return i * 2 + 2 <= n ? int(std::int16_t(Le16(r + 2 * i))) : 0; };
        auto u32 = [&](std::size_t i) { return i * 2 + 4 <= n ? Le32(r + 2 * i) : 0u; };
        // Reads count (x, y) word pairs from word first onward, stopping early at the first pair
        // that does not fit in the record.
        auto points = [&](std::size_t first, int count) {
            QPolygonF poly;
            for (int i = 0; i < count && (first + 2 * i + 2) * 2 <= n; ++i) poly << QPointF(s16(first + 2 * i), s16(first + 2 * i + 1));
            return poly;
        };
        switch (fn) {
        // Painting ends here, so any bytes after the EOF record are never read.
        case kMetaEof: return canvas.finish(); // META_EOF
        // Parameters are stored last-first: word 1 is x and word 0 is y; the same order holds for
        // the coordinate records below.
        case kMetaSetWindowOrg: if (!placeable) canvas.setWindowOrg(s16(1), s16(0)); break;
        case kMetaSetWindowExt: if (!placeable) canvas.setWindowExt(s16(1), s16(0)); break;
        case kMetaSetTextColor: canvas.textColour_ = ColorRef(u32(0)); break;
        case kMetaSetTextAlign: canvas.textAlign_ = s16(0); break;
        // Word 0 is the style, words 1 and 2 the width's x and y (only x is used), and words 3 and
        // 4 the colour.
        case kMetaCreatePenIndirect: { // CREATEPENINDIRECT: style, width (x, y), colour
            MetaObject o;
            o.kind = MetaObject::Pen;
            o.pen = MakePen(s16(0), s16(1), u32(3));
            objects.put(objects.firstFree(), o);
            break;
        }
        case kMetaCreateBrushIndirect: { // CREATEBRUSHINDIRECT: style, colour, hatch
            MetaObject o;
            o.kind = MetaObject::Brush;
            // Word 0 is the style, words 1 and 2 the colour, and word 3 the hatch.
            o.brush = MakeBrush(s16(0), u32(1), s16(3));
            objects.put(objects.firstFree(), o);
            break;
        }
        case kMetaCreateFontIndirect: { // CREATEFONTINDIRECT
            MetaObject o;
            o.kind = MetaObject::Font;
            o.fontHeight = s16(0);
            // Word 4 is the weight, and 600 or more counts as bold; byte 10 is the italic flag,
            // and the face name starts at byte 18, ending at a NUL, the record's end or 32 bytes.
            o.bold = s16(4) >= 600;
            o.italic = n > 10 && r[10] != 0;
            if (n > 18) {
                std::size_t len = 0;
                while (18 + len < n && r[18 + len] && len < 32) ++len;
                o.face = QString::fromLatin1(reinterpret_cast<const char*>(r + 18), int(len));
            }
            objects.put(objects.firstFree(), o);
            break;
        }
        case kMetaCreatePalette: case kMetaCreatePatternBrush: case kMetaCreateRegion: case kMetaDibCreatePatternBrush: case kMetaCreateBitmapIndirect: { // palettes, patterns, regions
            MetaObject o;
            o.kind = MetaObject::Other; // takes a slot so later indices stay right
            objects.put(objects.firstFree(), o);
            break;
        }
        // A negative index becomes a huge size_t, for which get returns null, so the record is
        // ignored.
        case kMetaSelectObject: if (const MetaObject* o = objects.get(std::size_t(s16(0)))) canvas.select(*o); break;
        // The slot becomes Empty, so the next created object takes it again.
        case kMetaDeleteObject: objects.release(std::size_t(s16(0))); break;
        case kMetaMoveTo: canvas.current = QPointF(s16(1), s16(0)); break;
        case kMetaLineTo: {
            const QPointF to(s16(1), s16(0));
            canvas.painter().drawLine(canvas.current, to);
            canvas.current = to;
            break;
        }
        // Words 3 and 2 are left and top, words 1 and 0 right and bottom; a box from (0,0) to
        // (10,10) is drawn from (0,0) to (9,9).
        case kMetaRectangle: canvas.painter().drawRect(QRectF(QPointF(s16(3), s16(2)), QPointF(s16(1) - 1, s16(0) - 1))); break;
        case kMetaEllipse: canvas.painter().drawEllipse(QRectF(QPointF(s16(3), s16(2)), QPointF(s16(1), s16(0)))); break;
        case kMetaRoundRect:
            // Words 1 and 0 are the corner ellipse's width and height; the radii are half of them,
            // so 20 gives 10.
            canvas.painter().drawRoundedRect(QRectF(QPointF(s16(5), s16(4)), QPointF(s16(3), s16(2))), s16(1) / 2.0, s16(0) / 2.0);
            break;
        // Word 0 holds the point count, and the points start at word 1.
        case kMetaPolygon: canvas.painter().drawPolygon(points(1, s16(0))); break;
        case kMetaPolyline: canvas.painter().drawPolyline(points(1, s16(0))); break;
        // Word 0 is the polygon count, followed by one point count per polygon, then all points;
        // for polygons of 3 and 4 points, the points start at words 3 and 9.
        case kMetaPolyPolygon: { // POLYPOLYGON
            const int polys = s16(0);
            std::size_t at = 1 + std::size_t(std::max(polys, 0));
            QPainterPath path;
            // The loop stops once the next polygon's point count no longer fits in the record.
            for (int i = 0; i < polys && (at + 1) * 2 <= n; ++i) {
                const int count = s16(1 + i);
                path.addPolygon(points(at, count));
                path.closeSubpath();
                at += 2 * std::size_t(std::max(count, 0));
            }
            canvas.painter().drawPath(path);
            break;
        }
        case kMetaSetPixel: { // SETPIXEL: colour, y, x
            // Saving and restoring keeps the pixel's pen from replacing the selected pen.
            canvas.painter().save();
            canvas.painter().setPen(QPen(ColorRef(u32(0)), 0));
            canvas.painter().drawPoint(QPointF(s16(3), s16(2)));
            canvas.painter().restore();
            break;
        }
        case kMetaTextOut: { // TEXTOUT: count, string (even length), y, x
            const int count = std::max(0, s16(0));
            // The string is padded to an even length, so 5 characters take 6 bytes; y is then word
            // (2 + 6) / 2 = 4 and x is word 5.
            const std::size_t padded = (std::size_t(count) + 1) & ~std::size_t(1);
            // The record must hold the count word, the padded string and both coordinates, or
            // nothing is drawn.
            if (2 + padded + 4 > n) break;
            const QString s = QString::fromLatin1(reinterpret_cast<const char*>(r + 2), count);
            const std::size_t yi = (2 + padded) / 2;
            canvas.text(s16(yi + 1), s16(yi), s);
            break;
        }
        case kMetaExtTextOut: { // EXTTEXTOUT: y, x, count, options, [rect], string
            const int count = std::max(0, s16(2));
            const int options = s16(3);
            // When option bit 1 or 2 is set, an 8-byte rectangle precedes the string, moving it
            // from byte 8 to byte 16.
            const std::size_t at = 8 + ((options & 0x0006) ? 8 : 0);
            if (at + std::size_t(count) > n) break;
            canvas.text(s16(1), s16(0), QString::fromLatin1(reinterpret_cast<const char*>(r + at), count));
            break;
        }
        case kMetaStretchDib: { // STRETCHDIB: rop, usage, srcH, srcW, srcY, srcX, dstH, dstW, dstY, dstX, DIB
            // The raster operation takes words 0 and 1 and usage word 2, so the eleven parameter
            // words end at byte 22, where the DIB starts.
            if (n < 22) break;
            canvas.dib(r + 22, n - 22, QRectF(s16(10), s16(9), s16(8), s16(7)), QRect(s16(6), s16(5), s16(4), s16(3)));
            break;
        }
        case kMetaDibStretchBlt: { // DIBSTRETCHBLT: rop, srcH, srcW, srcY, srcX, dstH, dstW, dstY, dstX, DIB
            // Without the usage word the ten parameter words end at byte 20; the destination is
            // words 9 to 6 and the source words 5 to 2.
            if (n < 20) break;
            canvas.dib(r + 20, n - 20, QRectF(s16(9), s16(8), s16(7), s16(6)), QRect(s16(5), s16(4), s16(3), s16(2)));
            break;
        }
        default: break; // records we do not draw
        }
    }
    // Reached when the data ends without an EOF record: whatever was drawn so far is returned.
    return canvas.finish();
}

} // namespace kv::metafile
