// Window shapes: outside the shape a window is neither drawn nor hit by the pointer.
#pragma once

#include <QColor>
#include <QRegion>

class QWidget;

// A rectangle from (left, top) to (right, bottom) whose corners are rounded by an ellipse of the given size.
QRegion roundedRectRegion(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);

// `shape` without the pixels of `window`'s finished rendering whose colour is exactly `key`.
QRegion withoutKeyColour(const QRegion &shape, QWidget *window, const QColor &key);
