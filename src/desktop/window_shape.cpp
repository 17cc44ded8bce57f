#include "desktop/window_shape.h"

#include <QBitmap>
#include <QPainterPath>
#include <QWidget>

QRegion roundedRectRegion(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(left, top, right - left, bottom - top), ellipseWidth / 2.0, ellipseHeight / 2.0);
    return QRegion(path.toFillPolygon().toPolygon());
}

QRegion withoutKeyColour(const QRegion &shape, QWidget *window, const QColor &key)
{
    const QImage image = window->grab().toImage();
    // As a bitmap region, MaskInColor leaves the key colour out and keeps every other pixel.
    return shape & QRegion(QBitmap::fromImage(image.createMaskFromColor(key.rgb(), Qt::MaskInColor)));
}
