/*
 * Paints a picture at its own size or stretched over the widget, and turns pointer events into
 * optional callbacks. The stretched copy is cached and made on demand while painting. Once aligned
 * to its owner, the control follows the owner's size through an event filter.
 */
#include "desktop/image.h"

#include <QEnterEvent>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

LogoWidget::LogoWidget(QWidget *owner) : QWidget(owner)
{
    // Without tracking, Qt reports moves only while a button is held, and OnMouseMove would miss
    // plain hovering.
    setMouseTracking(true);
}

void LogoWidget::SetPicture(const QPixmap &picture)
{
    picture_ = picture;
    // The size check in paintEvent cannot notice a new picture at an unchanged widget size, so the
    // old copy is dropped here.
    scaled_ = QPixmap();
    update();
}

void LogoWidget::SetTransparent(bool transparent)
{
    // Not filling our own background lets the owner's colour show through the picture's alpha.
    setAutoFillBackground(!transparent);
}

void LogoWidget::SetAlignClient()
{
    if (QWidget *owner = parentWidget()) {
        setGeometry(owner->rect());
        owner->installEventFilter(this);
    }
}

bool LogoWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The base returns false, so the owner still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void LogoWidget::paintEvent(QPaintEvent *)
{
    if (picture_.isNull())
        return;
    QPainter painter(this);
    if (!stretch_) {
        painter.drawPixmap(0, 0, picture_);
        return;
    }
    // Going from 200x50 to 300x50 rescales once; later repaints reuse the copy.
    if (scaled_.size() != size())
        scaled_ = picture_.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    painter.drawPixmap(0, 0, scaled_);
}

void LogoWidget::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void LogoWidget::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (OnMouseLeave)
        OnMouseLeave(this);
}

void LogoWidget::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    if (OnMouseMove) {
        const QPoint at = event->position().toPoint();
        OnMouseMove(this, event->modifiers(), at.x(), at.y());
    }
}

void LogoWidget::mousePressEvent(QMouseEvent *event)
{
    // Taking the press makes the release, and so the click, ours rather than the owner's.
    event->accept();
}

void LogoWidget::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick)
        OnClick(this);
}
