// One copy of the program for each working folder. Two copies in one folder would delete each
// other's live cache and cookies, so the copy that runs holds a lock on a file there, which the
// system lets go when its process ends, however it ends (SIGKILL and power cuts included). A later
// start in the same folder finds the lock held and asks the running copy to come to the front
// through a local socket beside the lock, and ends without touching the folder.
#pragma once

#include <QObject>

class QLocalServer;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        First,       // this process runs the folder: it holds the lock, or the folder takes none
        HandedOver,  // a copy running in the folder was asked to come to the front, and did
        NoAnswer,    // a copy holds the folder but did not answer in time
    };

    SingleInstance() = default;
    ~SingleInstance() override;
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // Before anything in the working folder changes, and before the application object exists. A
    // copy that is just ending holds the lock a little longer: it is waited for.
    Claim claim();

    // Once the application object exists, for the first copy: later starts are answered from the
    // event loop with comeToFrontRequested.
    void listen();

    // At the end of the event loop: later starts wait for the lock instead of asking this copy.
    void stopListening();

signals:
    void comeToFrontRequested();

private:
    int lockFd_ = -1;
    int listeningFd_ = -1;  // bound and listening from the moment the lock is held
    QLocalServer *server_ = nullptr;
};
