// Window shapes: outside the shape a window is neither drawn nor hit by the pointer.
#pragma once

#include <QColor>
#include <QRegion>

class QWidget;

// `rect` with its corners rounded by quarter ellipses of the given radii, as QPainterPath::addRoundedRect.
QRegion roundedRectRegion(const QRect &rect, qreal xRadius, qreal yRadius);

// `shape` without the pixels of `window`'s finished rendering whose colour is exactly `key`.
QRegion withoutKeyColour(const QRegion &shape, QWidget *window, const QColor &key);
