#include "desktop/window_system.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace WindowSystem {

WId windowOf(const QWidget *widget)
{
    return widget ? widget->window()->winId() : 0;
}

WId activeWindowOfApplication()
{
    return windowOf(QApplication::activeWindow());
}

QPoint pointerPosition()
{
    return QCursor::pos();
}

QRect workArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void showWithoutActivating(QWidget *window)
{
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
}

}  // namespace WindowSystem
