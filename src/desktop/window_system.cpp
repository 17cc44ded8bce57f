#include "desktop/window_system.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace windowsystem {

unsigned long WindowOf(const QWidget *window)
{
    return window ? static_cast<unsigned long>(window->window()->winId()) : 0;
}

unsigned long GetActiveWindow()
{
    return WindowOf(QApplication::activeWindow());
}

QPoint GetCursorPos()
{
    return QCursor::pos();
}

QRect WorkArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void ShowNoActivate(QWidget *window)
{
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
}

} // namespace windowsystem
