#include "desktop/termination_signals.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};
int firstSignal = 0;  // the first that the event loop read

// Only what is safe in a signal handler: one byte down the pipe, the signal's number, to be read by
// the event loop.
void onTerminationSignal(int signal)
{
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

void catchTerminationSignals()
{
    if (signalPipe[0] >= 0 || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

void quitOnTerminationSignals()
{
    catchTerminationSignals();
    // One for each application object: the start-up error box has one of its own before the program's.
    static QPointer<QSocketNotifier> notifier;
    if (signalPipe[0] < 0 || notifier || !qApp)
        return;
    notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
    // A byte already in the pipe, from a signal caught before, is seen as soon as the loop runs.
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char bytes[16];
        for (ssize_t count; (count = read(signalPipe[0], bytes, sizeof bytes)) > 0;)
            if (firstSignal == 0)
                firstSignal = bytes[0];
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    });
}

const char *terminationSignalName()
{
    switch (firstSignal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "";
    }
}
