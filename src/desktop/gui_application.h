// The application object of the browser process: every exception that escapes an event handler
// goes to the exception policy instead of ending the program.
#pragma once

#include <QApplication>

class GuiApplication : public QApplication {
public:
    GuiApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
