#include "desktop/gui_application.h"

#include "desktop/exception_policy.h"

GuiApplication::GuiApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // Only the main window's close ends the loop; the restore tab or a pop-up may still be open then.
    setQuitOnLastWindowClosed(false);
}

bool GuiApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        handleEscapedException(receiver, std::current_exception());
        return false;
    }
}
