/*
 * Keeps one running program per user with an flock on a file and a Unix socket beside it. claim()
 * prepares the folder and tries the lock; a start that finds it held sends "raise" to the socket
 * and gets Second, while an unusable folder leads to the fallback. The holder then calls listen(),
 * which clears the socket's path and serves peers: onNewConnection() admits those with this user's
 * id, and onReadyRead() gathers bytes until they spell the message and emits raiseRequested().
 * claim() must come first, since listen() refuses to work without the lock descriptor.
 */
#include "main/singleinstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
// sizeof counts the terminating zero too: 6 bytes in the array, 5 on the wire.
constexpr qsizetype raiseMessageLength = sizeof raiseMessage - 1;
// A peer that connects and says nothing is dropped after this long.
constexpr int peerTimeoutMs = 5000;

// Call it straight after the failing call: the text comes from errno, which a later call may
// overwrite.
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
    // A path that fills sun_path would leave no room for the terminating zero, which comes from
    // the zeroed address.
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        // Without MSG_NOSIGNAL, a peer that has already closed its end would kill this process
        // with SIGPIPE.
        [[maybe_unused]] const ssize_t written = ::send(fd, raiseMessage, raiseMessageLength, MSG_NOSIGNAL);
    }
    ::close(fd);
}

bool peerIsThisUser(QLocalSocket* socket)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    // The kernel records these credentials at connect time, so they do not depend on anything the
    // peer sends. A failed query counts as another user.
    return ::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) ==
               0 &&
           credentials.uid == ::geteuid();
}

} // namespace

SingleInstance::SingleInstance(const QString& folder, const QString& fallback, QObject* parent)
    : QObject(parent), m_folder(folder.isEmpty() ? defaultFolder() : folder),
      m_fallback(fallback.isEmpty() ? fallbackFolder() : fallback)
{}

SingleInstance::~SingleInstance()
{
    // The server goes before the lock: closing it removes the socket file, which after the release
    // could already belong to a new holder. If the application object went first, it took the
    // server along and the QPointer is null here.
    delete m_server;
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

QString SingleInstance::defaultFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A relative path would depend on the working directory, so two starts could end up with
    // different locks.
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        return QDir::cleanPath(runtime) + QStringLiteral("/vesmira");
    return QStringLiteral("/tmp/vesmira-%1").arg(::geteuid());
}

QString SingleInstance::fallbackFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state)) {
        const QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty() || !QDir::isAbsolutePath(home))
            return {};
        state = QDir::cleanPath(home) + QStringLiteral("/.local/state");
    }
    return QDir::cleanPath(state) + QStringLiteral("/vesmira");
}

QString SingleInstance::socketPath() const
{
    return m_folder + QStringLiteral("/instance.sock");
}

// repairMode: the folder lies in the user's own home, where a folder of ours
// that is open to others is closed rather than refused.
bool SingleInstance::prepareFolder(bool repairMode)
{
    // mkdir() below makes one level only. The last level is left to it so that the folder has mode
    // 0700 from the start.
    if (repairMode)
        QDir().mkpath(QFileInfo(m_folder).absolutePath());
    const QByteArray path = QFile::encodeName(m_folder);
    // An existing entry is no error yet; the checks below decide whether it will do.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        m_error = systemError(QStringLiteral("Cannot create %1").arg(m_folder));
        return false;
    }
    // Anyone who could write here could take the lock or answer in our place.
    struct stat info
    {
    };
    // lstat() describes a link itself, so a link to a folder fails the S_ISDIR test below.
    if (::lstat(path.constData(), &info) != 0) {
        m_error = systemError(QStringLiteral("Cannot read %1").arg(m_folder));
        return false;
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        m_error = QStringLiteral("%1 is not a folder of this user.").arg(m_folder);
        return false;
    }
    // The mask keeps the group and other bits: 0700 leaves 0 and passes, 0755 leaves 055 and does
    // not.
    if ((info.st_mode & 077) == 0)
        return true;
    if (repairMode) {
        // The mode is changed through a descriptor opened with O_NOFOLLOW, so it cannot reach the
        // target of a link that took the folder's place since lstat().
        const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const bool closed = fd >= 0 && ::fchmod(fd, 0700) == 0;
        if (fd >= 0)
            ::close(fd);
        if (closed)
            return true;
    }
    m_error = QStringLiteral("%1 is open to other users.").arg(m_folder);
    return false;
}

SingleInstance::Claim SingleInstance::claim()
{
    // A second open and flock in this process would conflict with our own lock and wrongly report
    // Second.
    if (m_lockFd >= 0)
        return Claim::First;
    if (prepareFolder(false)) {
        const Claim claimed = claimIn();
        // Second must return here as well as First: going on to the fallback could find a free
        // lock there and start a second instance.
        if (claimed != Claim::Unchecked)
            return claimed;
    }
    // Running without a lock would let a second start share the library and
    // the settings with this one; a folder of the user's own takes its place.
    m_warnings << m_error;
    if (!m_fallback.isEmpty() && m_fallback != m_folder) {
        // socketPath() and folder() follow this change, so the socket stays beside the lock.
        m_folder = m_fallback;
        if (prepareFolder(true)) {
            const Claim claimed = claimIn();
            if (claimed != Claim::Unchecked) {
                m_warnings << QStringLiteral("The instance lock is kept in %1 instead.").arg(m_folder);
                return claimed;
            }
        }
        m_warnings << m_error;
    }
    m_warnings << QStringLiteral("Running without the instance lock: another start of the program may use "
                                 "the same library and settings at the same time.");
    return Claim::Unchecked;
}

SingleInstance::Claim SingleInstance::claimIn()
{
    const QByteArray lockPath = QFile::encodeName(m_folder + QStringLiteral("/instance.lock"));
    // An flock belongs to the open file, so a child program that inherited the descriptor would
    // keep the lock after this process ended; O_CLOEXEC prevents that.
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_error = systemError(QStringLiteral("Cannot open the instance lock"));
        return Claim::Unchecked;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        m_lockFd = fd;
        return Claim::First;
    }
    // Noted before close() can change errno. EWOULDBLOCK means that another instance holds the
    // lock; other errors say nothing about one, so they give Unchecked.
    const bool held = errno == EWOULDBLOCK;
    m_error = systemError(QStringLiteral("Cannot take the instance lock"));
    ::close(fd);
    if (!held)
        return Claim::Unchecked;
    sendRaise(socketPath());
    return Claim::Second;
}

// We hold the lock in a folder only we can enter, so whatever sits where the
// socket belongs is ours: a crashed instance's socket file, or something that
// would keep the socket from being made and so every later start from
// raising this one.
bool SingleInstance::clearSocketPath()
{
    const QString path = socketPath();
    struct stat info
    {
    };
    // A socket is left for removeServer() in listen().
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || S_ISSOCK(info.st_mode))
        return true;
    // A link is not S_ISDIR under lstat(), so the link is removed and its target stays.
    const bool removed = S_ISDIR(info.st_mode) ? QDir(path).removeRecursively() : QFile::remove(path);
    if (removed)
        m_warnings << QStringLiteral("Removed %1, which stood where the instance socket belongs.").arg(path);
    else
        m_error =
            QStringLiteral("Cannot remove %1, which stands where the instance socket belongs.").arg(path);
    return removed;
}

bool SingleInstance::listen()
{
    if (m_server)
        return true;
    // Without the lock, the socket at this path may be serving the running first instance, and
    // removing it would cut that one off.
    if (m_lockFd < 0) {
        m_error = QStringLiteral("The instance lock is not held.");
        return false;
    }
    if (!clearSocketPath()) {
        m_warnings << m_error;
        return false;
    }
    QLocalServer::removeServer(socketPath());
    // As a child of the application object the server is deleted with it, and m_server then
    // becomes null by itself.
    auto* server = new QLocalServer(QCoreApplication::instance());
    if (!server->listen(socketPath())) {
        m_error = server->errorString();
        m_warnings << QStringLiteral("Other starts cannot bring this one to the front: %1").arg(m_error);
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
        // The limit runs from the connection and is not extended by partial data. With the socket
        // as context, the timer lapses if the socket is deleted first.
        QTimer::singleShot(peerTimeoutMs, socket, [socket] { socket->abort(); });
        // Bytes that arrived before readyRead was connected might bring no further signal.
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

// The message may come in pieces, so each socket carries its own buffer as a property. "ra" is a
// beginning of "raise" and waits for more; "ra" then "ise" completes it. At most 6 bytes are kept,
// one more than the message, so that "raises" shows as a mismatch and is dropped.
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
    // Clears just the minimised flag, so a maximised flag set beside it survives.
    if (window->windowStates() & Qt::WindowMinimized)
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    // Not show(): that is showNormal() on this platform and would drop "maximised".
    window->setVisible(true);
    window->raise();
    window->requestActivate();
}

} // namespace vesmira
