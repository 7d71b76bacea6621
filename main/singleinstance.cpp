#include "main/singleinstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QWindow>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vesmira {

namespace {

constexpr char raiseMessage[] = "raise";
constexpr qsizetype raiseMessageLength = sizeof raiseMessage - 1;
// A peer that connects and says nothing is dropped after this long.
constexpr int peerTimeoutMs = 5000;

QString systemError(const QString& what)
{
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

// Best effort: an instance that is still starting (not listening yet) or hung
// simply does not come to the front, and this one leaves all the same.
void sendRaise(const QString& socketPath)
{
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address{};
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        [[maybe_unused]] const ssize_t written = ::send(fd, raiseMessage, raiseMessageLength, MSG_NOSIGNAL);
    }
    ::close(fd);
}

bool peerIsThisUser(QLocalSocket* socket)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    return ::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) ==
               0 &&
           credentials.uid == ::geteuid();
}

} // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : QObject(parent), m_folder(folder.isEmpty() ? defaultFolder() : folder)
{}

SingleInstance::~SingleInstance()
{
    delete m_server;
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

QString SingleInstance::defaultFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        return QDir::cleanPath(runtime) + QStringLiteral("/vesmira");
    return QStringLiteral("/tmp/vesmira-%1").arg(::geteuid());
}

QString SingleInstance::socketPath() const
{
    return m_folder + QStringLiteral("/instance.sock");
}

bool SingleInstance::prepareFolder()
{
    const QByteArray path = QFile::encodeName(m_folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        m_error = systemError(QStringLiteral("Cannot create %1").arg(m_folder));
        return false;
    }
    // Anyone who could write here could take the lock or answer in our place.
    struct stat info
    {
    };
    if (::lstat(path.constData(), &info) != 0) {
        m_error = systemError(QStringLiteral("Cannot read %1").arg(m_folder));
        return false;
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
        m_error = QStringLiteral("%1 is not a folder that only this user can enter.").arg(m_folder);
        return false;
    }
    return true;
}

SingleInstance::Claim SingleInstance::claim()
{
    if (m_lockFd >= 0)
        return Claim::First;
    if (!prepareFolder())
        return Claim::Unchecked;
    const QByteArray lockPath = QFile::encodeName(m_folder + QStringLiteral("/instance.lock"));
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_error = systemError(QStringLiteral("Cannot open the instance lock"));
        return Claim::Unchecked;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        m_lockFd = fd;
        return Claim::First;
    }
    const bool held = errno == EWOULDBLOCK;
    m_error = systemError(QStringLiteral("Cannot take the instance lock"));
    ::close(fd);
    if (!held)
        return Claim::Unchecked;
    sendRaise(socketPath());
    return Claim::Second;
}

bool SingleInstance::listen()
{
    if (m_server)
        return true;
    if (m_lockFd < 0) {
        m_error = QStringLiteral("The instance lock is not held.");
        return false;
    }
    // We hold the lock, so a socket file here is a crashed instance's.
    QLocalServer::removeServer(socketPath());
    auto* server = new QLocalServer(QCoreApplication::instance());
    if (!server->listen(socketPath())) {
        m_error = server->errorString();
        delete server;
        return false;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    return true;
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        QTimer::singleShot(peerTimeoutMs, socket, [socket] { socket->abort(); });
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void SingleInstance::onReadyRead(QLocalSocket* socket)
{
    QByteArray received = socket->property("received").toByteArray();
    received += socket->read(raiseMessageLength + 1 - received.size());
    socket->setProperty("received", received);
    if (received == raiseMessage) {
        socket->disconnectFromServer();
        emit raiseRequested();
    } else if (!QByteArray(raiseMessage).startsWith(received)) {
        socket->abort();
    }
}

void raiseWindow(QWindow* window)
{
    if (!window)
        return;
    if (window->windowStates() & Qt::WindowMinimized)
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    // Not show(): that is showNormal() on this platform and would drop "maximised".
    window->setVisible(true);
    window->raise();
    window->requestActivate();
}

} // namespace vesmira
