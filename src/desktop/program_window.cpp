#include "desktop/program_window.h"

#include <QShowEvent>

ProgramWindow::ProgramWindow(QWidget *parent) : QWidget(parent)
{
    // The program ends when it decides to, never because a window was closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    QPalette background = palette();
    background.setColor(QPalette::Window, palette().color(QPalette::Button));
    setPalette(background);
    setAutoFillBackground(true);
}

void ProgramWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        onShown();
}
