#include "desktop/window_shape.h"

#include <QBitmap>
#include <QPainterPath>
#include <QWidget>

QRegion roundedRectRegion(const QRect &rect, qreal xRadius, qreal yRadius)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(rect), xRadius, yRadius);
    return QRegion(path.toFillPolygon().toPolygon());
}

QRegion withoutKeyColour(const QRegion &shape, QWidget *window, const QColor &key)
{
    const QImage image = window->grab().toImage();
    // As a bitmap region, MaskInColor leaves the key colour out and keeps every other pixel.
    return shape & QRegion(QBitmap::fromImage(image.createMaskFromColor(key.rgb(), Qt::MaskInColor)));
}
