// Conversions the composer pages share.
#include "composer/page/page_support.h"

#include <QImage>
#include <QStringList>

namespace kv {

Raster FromQImage(const QImage& image) {
    // Converting first gives every source format one 3-byte layout; alpha is dropped.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    Raster b(rgb.width(), rgb.height(), PixelFormat::Bgr24);
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* src = rgb.constScanLine(y);
        std::uint8_t* dst = b.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x) {
            // Red and blue trade places: RGB888 stores red first, Bgr24 blue first, so source
            // bytes 10,20,30 become 30,20,10.
            dst[3 * x] = src[3 * x + 2];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x];
        }
    }
    return b;
}

QString QtFilter(const QString& pipeFilter) {
    const QStringList parts = pipeFilter.split(QLatin1Char('|'));
    QStringList out;
    // Items come in name/patterns pairs; a trailing name without patterns is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i];
        const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        const int open = name.lastIndexOf(QLatin1Char('('));
        // A name that already ends in "(...)" loses it, so "Pictures (*.bmp)|*.bmp;*.png" becomes
        // "Pictures (*.bmp *.png)" rather than repeating the list.
        if (name.endsWith(QLatin1Char(')')) && open >= 0) name = name.left(open).trimmed();
        out << name + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

} // namespace kv
