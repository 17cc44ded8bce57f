/*
 * Turns a form's settings into Qt window flags, palette, opacity and mask, and passes window
 * events to optional handlers. A requested window state is recorded first, then carried out by
 * Show or, on a visible window, at once; changeEvent writes the real state back. Region and colour
 * key end in one mask, built by updateShape.
 */
#include "desktop/form.h"

#include <QBitmap>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainterPath>
#include <QWindowStateChangeEvent>

QRegion CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight)
{
    QPainterPath path;
    // The ellipse arguments are full diameters while addRoundedRect takes radii: an ellipseWidth
    // of 20 gives a horizontal radius of 10.
    path.addRoundedRect(QRectF(left, top, right - left, bottom - top), ellipseWidth / 2.0, ellipseHeight / 2.0);
    return QRegion(path.toFillPolygon().toPolygon());
}

TForm::TForm() : QWidget(nullptr)
{
    setAttribute(Qt::WA_QuitOnClose, false);
}

void TForm::SetColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
    setAutoFillBackground(true);
}

void TForm::SetBorderStyle(TBorderStyle style)
{
    // Qt hides a visible window when its flags change, so this belongs before Show.
    setWindowFlag(Qt::FramelessWindowHint, style == bsNone);
}

void TForm::SetFormStyle(TFormStyle style)
{
    setWindowFlag(Qt::WindowStaysOnTopHint, style == fsStayOnTop);
}

void TForm::SetAlphaBlend(int value)
{
    setWindowOpacity(value / 255.0);
}

void TForm::SetTransparentColor(const QColor &key)
{
    // Only recorded here; the cut is made at the program's next show or by SetWindowRgn.
    colourKeyed_ = true;
    colourKey_ = key;
}

void TForm::SetLeft(int left)
{
    if (left != x())
        move(left, y());
}

void TForm::SetTop(int top)
{
    if (top != y())
        move(x(), top);
}

void TForm::SetWindowState(TWindowState state)
{
    if (state == windowState_)
        return;
    windowState_ = state;
    // A hidden window keeps just the record, since applying the state would show it; Show applies
    // it later.
    if (isVisible())
        applyStateCommand();
}

void TForm::applyStateCommand()
{
    switch (windowState_) {
    case wsNormal:
        showNormal();
        break;
    case wsMinimized:
        showMinimized();
        break;
    case wsMaximized:
        showMaximized();
        raise();
        activateWindow();
        break;
    }
}

void TForm::SetWindowRgn(const QRegion &region)
{
    region_ = region;
    hasRegion_ = true;
    updateShape();
}

void TForm::updateShape()
{
    // Without a region the whole rectangle is the starting shape, so a colour key can cut on its
    // own.
    QRegion shape = hasRegion_ ? region_ : QRegion(rect());
    if (colourKeyed_) {
        // The finished window's pixels of the key colour are cut out, drawing and pointer hits alike.
        const QImage image = grab().toImage();
        // As a bitmap region, MaskInColor leaves the key colour out and keeps every other pixel.
        const QRegion keyed(QBitmap::fromImage(image.createMaskFromColor(colourKey_.rgb(), Qt::MaskInColor)));
        shape &= keyed;
    }
    if (hasRegion_ || colourKeyed_)
        setMask(shape);
}

void TForm::DoCreate()
{
    if (OnCreate)
        GuardHandler(this, [&] { OnCreate(this); });
}

void TForm::Show()
{
    applyStateCommand();
}

bool TForm::CloseQuery()
{
    bool canClose = true;
    if (!OnCloseQuery)
        return true;
    try {
        OnCloseQuery(this, canClose);
    } catch (...) {
        // A handler that failed has not agreed: closing anyway could hide the window without ending the program.
        if (Application)
            Application->HandleException(this, std::current_exception());
        return false;
    }
    return canClose;
}

void TForm::RestoreFromMinimized()
{
    // Clearing just the minimized bit lets a window that was maximized come back maximized.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void TForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, such as a restore, and must not run OnShow
    // again.
    if (event->spontaneous())
        return;
    if (colourKeyed_)
        updateShape();
    if (OnShow)
        OnShow(this);
}

void TForm::closeEvent(QCloseEvent *event)
{
    if (CloseQuery())
        event->accept();
    else
        event->ignore();
}

void TForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const Qt::WindowStates state = windowState();
    // Minimized is tested first because both bits can be set: minimized plus maximized is recorded
    // as wsMinimized.
    if (state & Qt::WindowMinimized)
        windowState_ = wsMinimized;
    else if (state & (Qt::WindowMaximized | Qt::WindowFullScreen))
        windowState_ = wsMaximized;
    else
        windowState_ = wsNormal;
}

void TForm::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick)
        OnClick(this);
}
