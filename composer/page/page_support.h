// Small pieces the composer pages share: a scoped override cursor, QImage to Raster, and
// the conversion of "Name|*.a;*.b" filters to Qt's form.
#pragma once
#include "core/raster.h"

#include <QApplication>
#include <QString>

class QImage;

namespace kv {

// Sets a cursor for the life of the object (for commands whose cursor starts late).
struct OverrideCursor {
    explicit OverrideCursor(Qt::CursorShape shape) { QApplication::setOverrideCursor(shape); }
    ~OverrideCursor() { QApplication::restoreOverrideCursor(); }
    OverrideCursor(const OverrideCursor&) = delete;
    OverrideCursor& operator=(const OverrideCursor&) = delete;
};

// A 24-bit raster of any QImage (clipboard pictures, dropped images).
Raster FromQImage(const QImage& image);

// "Name|*.a;*.b|..." as Qt's "Name (*.a *.b);;..." filter form.
QString QtFilter(const QString& pipeFilter);

} // namespace kv
