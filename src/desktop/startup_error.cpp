/*
 * Reports a fatal message on standard error first, so it survives without a display, then in a
 * modal box. An existing application object is used as it is; otherwise a temporary one lives just
 * for the box.
 */
#include "desktop/startup_error.h"

#include "desktop/termination_signals.h"
#include "desktop/window_system.h"

#include <QApplication>
#include <QMessageBox>

#include <iostream>

namespace {

void showBox(const std::string &message)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Kelvora"), QString::fromStdString(message), QMessageBox::Ok);
    box.exec();
}

}  // namespace

void showStartupError(const std::string &message)
{
    std::cerr << message << std::endl;
    if (QApplication::instance()) {
        showBox(message);
        return;
    }
    if (!WindowSystem::displayAvailable())
        return;
    // The platform plugin must be chosen before QApplication is constructed, because the
    // constructor loads it.
    WindowSystem::choosePlatformPlugin();
    int argc = 1;
    char name[] = "kelvora";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    // Shown from the application's own loop, which a termination signal ends, box and all.
    quitOnTerminationSignals();
    QMetaObject::invokeMethod(&app, [&] {
        showBox(message);
        QCoreApplication::quit();
    }, Qt::QueuedConnection);
    app.exec();
}
