#include "desktop/logo_widget.h"

#include <QMouseEvent>
#include <QPainter>

LogoWidget::LogoWidget(const QPixmap &picture, QWidget *parent) : QWidget(parent), picture_(picture)
{
    // Moves without a button pressed are reported too.
    setMouseTracking(true);
}

void LogoWidget::paintEvent(QPaintEvent *)
{
    if (picture_.isNull())
        return;
    if (scaled_.size() != size())
        scaled_ = picture_.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // No background of our own: the parent's colour shows through the picture's alpha.
    QPainter(this).drawPixmap(0, 0, scaled_);
}

void LogoWidget::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    emit pointerEntered();
}

void LogoWidget::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    emit pointerLeft();
}

void LogoWidget::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    emit pointerMoved();
}

void LogoWidget::mousePressEvent(QMouseEvent *event)
{
    // Taking the press makes the release, and so the click, ours rather than the parent's.
    event->accept();
}

void LogoWidget::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}
