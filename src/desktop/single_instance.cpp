#include "desktop/single_instance.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Relative to the working folder, which every copy for that folder runs in: the socket's address
// stays short however deep the folder lies.
constexpr char Folder[] = "cef";
constexpr char LockFile[] = "cef/kelvora.lock";
constexpr char SocketFile[] = "cef/kelvora.socket";
// For a copy that is still starting (it holds the lock before it answers) or just ending.
constexpr auto Patience = std::chrono::seconds(10);
constexpr auto RetryInterval = std::chrono::milliseconds(100);

sockaddr_un socketAddress()
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, SocketFile, sizeof SocketFile);
    return address;
}

// The lock held by this process, or -1: then `heldElsewhere` says whether another process holds
// it, or the folder takes none (it cannot be written, or its file system has no locks).
int tryLock(bool &heldElsewhere)
{
    heldElsewhere = false;
    mkdir(Folder, 0700);
    // Never handed on to the runtime's subprocesses: the lock ends with this process.
    const int fd = open(LockFile, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0)
        return fd;
    heldElsewhere = errno == EWOULDBLOCK;
    close(fd);
    return -1;
}

// A listening socket for later starts, or -1. Only this user (and root) may connect to it.
int listenForLaterStarts()
{
    unlink(SocketFile);  // left by a copy that did not end in order; the lock says none runs
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const sockaddr_un address = socketAddress();
    // Nobody can connect before listen(), so the mode is right before anyone can.
    if (bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 || chmod(SocketFile, 0600) != 0
        || listen(fd, 8) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// True once the running copy has answered that it came to the front.
bool askToComeToFront(Clock::time_point deadline)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const sockaddr_un address = socketAddress();
    bool answered = false;
    if (connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
        pollfd reply {fd, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        char byte = 0;
        answered = poll(&reply, 1, int(std::max<long long>(left.count(), 0))) == 1 && read(fd, &byte, 1) == 1;
    }
    close(fd);
    return answered;
}

}  // namespace

SingleInstance::~SingleInstance()
{
    stopListening();
    if (lockFd_ >= 0)
        close(lockFd_);
}

SingleInstance::Claim SingleInstance::claim()
{
    const auto deadline = Clock::now() + Patience;
    for (;;) {
        bool heldElsewhere = false;
        lockFd_ = tryLock(heldElsewhere);
        if (lockFd_ >= 0) {
            listeningFd_ = listenForLaterStarts();
            return Claim::First;
        }
        // Where nothing can be locked the program runs unguarded, as it always did: a folder it
        // cannot write is one it cannot delete from either.
        if (!heldElsewhere)
            return Claim::First;
        if (askToComeToFront(deadline))
            return Claim::HandedOver;
        if (Clock::now() >= deadline)
            return Claim::NoAnswer;
        std::this_thread::sleep_for(RetryInterval);
    }
}

void SingleInstance::listen()
{
    if (listeningFd_ < 0 || server_)
        return;
    server_ = new QLocalServer(this);
    if (!server_->listen(listeningFd_)) {
        close(listeningFd_);
        listeningFd_ = -1;
        return;
    }
    listeningFd_ = -1;  // the server's now
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *later = server_->nextPendingConnection()) {
            emit comeToFrontRequested();
            later->write("\n", 1);
            later->disconnectFromServer();
            connect(later, &QLocalSocket::disconnected, later, &QObject::deleteLater);
        }
    });
}

void SingleInstance::stopListening()
{
    // Closing the server removes its socket file.
    delete server_;
    server_ = nullptr;
    if (listeningFd_ >= 0) {
        close(listeningFd_);
        listeningFd_ = -1;
        unlink(SocketFile);
    }
}
