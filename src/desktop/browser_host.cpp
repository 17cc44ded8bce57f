#include "desktop/browser_host.h"

#include <QResizeEvent>

BrowserHost::BrowserHost(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
}

void BrowserHost::setView(QWidget *view)
{
    view_ = view;
    view->setParent(this);
    view->setGeometry(rect());
    setFocusProxy(view);
    // The view covers the panel from now on; painting the panel underneath would only flicker.
    setAutoFillBackground(false);
    view->show();
}

void BrowserHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (view_)
        view_->setGeometry(rect());
}
