/*
 * Checks how SingleInstance picks a folder, takes a lock there and lets a later start raise the
 * running one. The usual path is claim(), then listen() on the first instance, then another
 * claim() in the same folder, which must return Second and cause one raiseRequested. Around it the
 * tests set up unsuitable folders, leftovers of a dead process, another user and wrong messages,
 * and mostly finish with that same exchange to show the first instance still answers. Both ends
 * often share this thread, so waits must keep the event loop running.
 */
#include "main/singleinstance.h"

#include "support/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QWindow>

#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using vesmira::SingleInstance;

namespace {

// Permission bits of the path itself, or -1 if it cannot be read. lstat does not follow a symbolic
// link, so a link is not mistaken for the folder it points to.
int folderMode(const QString& folder)
{
    struct stat info
    {
    };
    return ::lstat(QFile::encodeName(folder).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// What a crashed instance leaves: a socket file that nobody listens on.
bool leaveDeadSocket(const QString& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // bind creates the file and close does not remove it. With no listen call in between, the path
    // exists but a connection to it is refused.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound && QFileInfo::exists(path);
}

// Another start in the folder is a second instance, and the first is asked exactly once.
bool nextStartRaisesOnce(const QString& folder, QSignalSpy& raised)
{
    // Counted first so that the helper also works on a spy that has already recorded requests.
    const int before = raised.count();
    // The temporary instance lives until the whole return expression is done, so it still exists
    // while wait runs the event loop in which the first instance handles the request. The last
    // term rejects a second request that arrived in the same wait.
    return SingleInstance(folder).claim() == SingleInstance::Claim::Second && raised.wait(10000) &&
           raised.count() == before + 1;
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void secondInstanceRaisesTheFirst();
    void lockIsFreedWhenTheHolderDies();
    void unsafeFolderIsReplacedByTheUsersOwn_data();
    void unsafeFolderIsReplacedByTheUsersOwn();
    void withoutAnyUsableFolderItSaysSo();
    void folderWhereTheSocketBelongsIsCleared();
    void otherUserIsRefused();
    void onlyRaiseIsAccepted_data();
    void onlyRaiseIsAccepted();
    void defaultFolder_data();
    void defaultFolder();
    void fallbackFolder_data();
    void fallbackFolder();
    void raiseRestoresMinimisedWindow();

private:
    QString m_folder;
};

void TestSingleInstance::init()
{
    static int round = 0;
    // The counter rises before every test and data row, giving lock-1, lock-2 and so on, so no
    // lock or socket carries over. The folder itself is not created here; some tests need it
    // absent or of another kind.
    m_folder = vesmira::test::testRoot() + QString("/runtime/lock-%1").arg(++round);
}

void TestSingleInstance::secondInstanceRaisesTheFirst()
{
    SingleInstance first(m_folder);
    QCOMPARE(first.claim(), SingleInstance::Claim::First);
    QCOMPARE(folderMode(m_folder), 0700);
    QVERIFY2(first.listen(), qPrintable(first.errorString()));
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);

    QVERIFY(nextStartRaisesOnce(m_folder, raised));
}

void TestSingleInstance::lockIsFreedWhenTheHolderDies()
{
    QVERIFY(QDir().mkpath(m_folder));
    // mkpath leaves the mode to the umask, which commonly gives 0755, a mode that claim() turns
    // down for a folder given first. Owner-only access keeps this test about the lock.
    QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(leaveDeadSocket(m_folder + "/instance.sock"));

    // Another process holds the lock and is not listening: still a second instance.
    const QByteArray lockPath = QFile::encodeName(m_folder + "/instance.lock");
    // The pipe orders the two processes: the child writes its byte only after flock returns, so
    // the parent's read cannot finish before the lock is taken.
    int ready[2];
    QVERIFY(::pipe(ready) == 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        // Opened after the fork, so the lock belongs to a file description that only the child
        // has. Had the parent opened it, its copy would keep the lock alive after the child's
        // death.
        const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT, 0600);
        ::flock(fd, LOCK_EX);
        [[maybe_unused]] ssize_t n = ::write(ready[1], "x", 1);
        for (;;)
            ::pause();
    }
    char byte = 0;
    QCOMPARE(::read(ready[0], &byte, 1), ssize_t(1));
    ::close(ready[0]);
    ::close(ready[1]);
    SingleInstance waiting(m_folder);
    // The only socket file is the dead one, so Second here must come from the lock and not from an
    // answer on the socket.
    QCOMPARE(waiting.claim(), SingleInstance::Claim::Second);

    // It dies without cleaning up: the kernel frees the lock, and the dead
    // socket file is replaced.
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    // Created after waitpid has returned, when the holder is surely gone and its descriptors are
    // closed.
    SingleInstance next(m_folder);
    QCOMPARE(next.claim(), SingleInstance::Claim::First);
    QVERIFY2(next.listen(), qPrintable(next.errorString()));
    QSignalSpy raised(&next, &SingleInstance::raiseRequested);
    QVERIFY(nextStartRaisesOnce(m_folder, raised));
}

void TestSingleInstance::unsafeFolderIsReplacedByTheUsersOwn_data()
{
    // A kind is either an octal mode for a real folder or one of the words "link" and "file",
    // which the test handles apart.
    QTest::addColumn<QString>("kind");
    QTest::newRow("readable by others") << "0755";
    QTest::newRow("writable by the group") << "0770";
    QTest::newRow("writable by everyone") << "0777";
    QTest::newRow("symbolic link to a private folder") << "link";
    QTest::newRow("a file") << "file";
}

void TestSingleInstance::unsafeFolderIsReplacedByTheUsersOwn()
{
    QFETCH(QString, kind);
    const QString privateDir = m_folder + "-target";
    if (kind == "link") {
        // The link's target is itself private with mode 0700, so this row fails only if the link
        // is followed instead of being refused.
        QVERIFY(::mkdir(QFile::encodeName(privateDir).constData(), 0700) == 0);
        QVERIFY(QFile::link(privateDir, m_folder));
    } else if (kind == "file") {
        QFile file(m_folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(::mkdir(QFile::encodeName(m_folder).constData(), 0700) == 0);
        // chmod sets the exact mode, which mkdir would have cut down by the umask. The text is
        // read in base 8, so "0770" gives read, write and search to owner and group.
        QVERIFY(::chmod(QFile::encodeName(m_folder).constData(), kind.toUInt(nullptr, 8)) == 0);
    }
    // The user's own folder, left open to others by some earlier tool.
    const QString own = m_folder + "-home/state/vesmira";
    QVERIFY(QDir().mkpath(own));
    QVERIFY(::chmod(QFile::encodeName(own).constData(), 0755) == 0);

    // Two starts still agree on one lock, and the reason is there for the log.
    SingleInstance first(m_folder, own);
    QCOMPARE(first.claim(), SingleInstance::Claim::First);
    QCOMPARE(first.folder(), own);
    // The user's own folder is not refused for its 0755 mode but narrowed to 0700 and used.
    QCOMPARE(folderMode(own), 0700);
    // Exactly two warnings are expected, and the first must name the folder that was turned down.
    QVERIFY2(first.warnings().size() == 2 && first.warnings().at(0).contains(m_folder),
             qPrintable(first.warnings().join('\n')));
    QVERIFY(!QFileInfo::exists(m_folder + "/instance.lock"));
    // Matters for the link row, where a lock written through the link would turn up in the target.
    QVERIFY(!QFileInfo::exists(privateDir + "/instance.lock"));
    QVERIFY2(first.listen(), qPrintable(first.errorString()));
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    const int before = raised.count();
    // Given the same two folders, the second start has to turn down the first one as well, or the
    // two would hold separate locks and both be First.
    SingleInstance second(m_folder, own);
    QCOMPARE(second.claim(), SingleInstance::Claim::Second);
    QVERIFY(raised.wait(10000));
    QCOMPARE(raised.count(), before + 1);
}

void TestSingleInstance::withoutAnyUsableFolderItSaysSo()
{
    QVERIFY(QDir().mkpath(m_folder));
    QVERIFY(::chmod(QFile::encodeName(m_folder).constData(), 0777) == 0);
    // A regular file where the second folder should be, so neither choice can be used: one is open
    // to everyone, the other is no folder.
    QFile blocker(m_folder + "-own");
    QVERIFY(blocker.open(QIODevice::WriteOnly));

    SingleInstance instance(m_folder, blocker.fileName());
    // Unchecked is a third answer beside First and Second: no lock was taken, so nothing is known
    // of other instances, and listen() must then fail.
    QCOMPARE(instance.claim(), SingleInstance::Claim::Unchecked);
    const QString said = instance.warnings().join('\n');
    QVERIFY2(said.contains(m_folder) && said.contains(blocker.fileName()) &&
                 said.contains("Running without the instance lock"),
             qPrintable(said));
    QVERIFY(!instance.listen());
}

void TestSingleInstance::folderWhereTheSocketBelongsIsCleared()
{
    SingleInstance first(m_folder);
    QCOMPARE(first.claim(), SingleInstance::Claim::First);
    // The folder is given contents on purpose, since neither unlink nor a plain rmdir removes a
    // folder that is not empty.
    QVERIFY(QDir().mkpath(first.socketPath() + "/inside"));
    QVERIFY(QFile(first.socketPath() + "/inside/file").open(QIODevice::WriteOnly));
    QVERIFY2(first.listen(), qPrintable(first.errorString()));
    QVERIFY(first.warnings().join('\n').contains(first.socketPath()));
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    QVERIFY(nextStartRaisesOnce(m_folder, raised));
}

void TestSingleInstance::otherUserIsRefused()
{
    if (::geteuid() != 0)
        QSKIP("needs root to connect as another user");
    // Another user must be able to walk down to the folder, so not the test's private one.
    m_folder = QString("/tmp/vesmira-peer-test-%1").arg(::getpid());
    // Runs on every way out, including a failed check or a skip, as this folder lies outside the
    // test root.
    auto cleanup = qScopeGuard([this] { QDir(m_folder).removeRecursively(); });
    SingleInstance first(m_folder);
    QCOMPARE(first.claim(), SingleInstance::Claim::First);
    QVERIFY(first.listen());
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    // Open the way to the socket, as a careless setup might, so that only the
    // peer check stands between another user and the running instance.
    const QByteArray folder = QFile::encodeName(m_folder);
    const QByteArray socketPath = QFile::encodeName(first.socketPath());
    // 0711 lets others pass through the folder without listing it, and connecting also needs write
    // permission on the socket file, hence the next line.
    QVERIFY(::chmod(folder.constData(), 0711) == 0);
    QVERIFY(::chmod(socketPath.constData(), 0777) == 0);

    const pid_t peer = ::fork();
    if (peer == 0) {
        // The group goes first: once the user ID is no longer root, the process may not change its
        // group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ::_exit(3);
        // MSG_NOSIGNAL turns a write to an already closed connection into an error, where SIGPIPE
        // would kill the child and spoil its exit status.
        [[maybe_unused]] ssize_t n = ::send(fd, "raise", 5, MSG_NOSIGNAL);
        char byte;
        n = ::recv(fd, &byte, 1, 0); // returns when the first instance hangs up
        ::_exit(0);
    }
    int status = -1;
    bool ended = false;
    // The child waits for a hang-up that only this process's event loop can deliver, so a blocking
    // waitpid could leave both waiting for each other. WNOHANG polls between event loop turns, and
    // "ended" stops a second waitpid after the child has been reaped.
    QTRY_VERIFY_WITH_TIMEOUT(ended || (ended = ::waitpid(peer, &status, WNOHANG) == peer), 10000);
    // Private again before the next start claims the folder.
    QVERIFY(::chmod(folder.constData(), 0700) == 0);
    // 2 would mean the child could not change user and 3 that it could not connect; 0 shows it did
    // reach the socket, so the absence of a raise is the refusal at work.
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(raised.count(), 0);

    QVERIFY(nextStartRaisesOnce(m_folder, raised));
}

void TestSingleInstance::onlyRaiseIsAccepted_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("other word") << QByteArray("hello");
    // Begins with the accepted word, so a mere prefix comparison would let it through.
    QTest::newRow("raise and more") << QByteArray("raise /home/user/game.nes");
    QTest::newRow("capitals") << QByteArray("RAISE");
}

void TestSingleInstance::onlyRaiseIsAccepted()
{
    QFETCH(QByteArray, message);
    SingleInstance first(m_folder);
    QCOMPARE(first.claim(), SingleInstance::Claim::First);
    QVERIFY(first.listen());
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);

    QLocalSocket peer;
    peer.connectToServer(first.socketPath());
    QVERIFY(peer.waitForConnected(10000));
    peer.write(message);
    peer.flush();
    // The first instance hangs up on anything else.
    QTRY_COMPARE_WITH_TIMEOUT(peer.state(), QLocalSocket::UnconnectedState, 10000);
    QCOMPARE(raised.count(), 0);

    QVERIFY(nextStartRaisesOnce(m_folder, raised));
}

void TestSingleInstance::defaultFolder_data()
{
    QTest::addColumn<QByteArray>("runtimeDir");
    QTest::addColumn<QString>("expected");
    const QString fallback = QString("/tmp/vesmira-%1").arg(::geteuid());
    // The trailing slash must not lead to a doubled one in the result.
    QTest::newRow("runtime folder") << QByteArray("/run/user/1000/") << "/run/user/1000/vesmira";
    QTest::newRow("unset") << QByteArray() << fallback;
    // A relative path would depend on the directory the program was started from, so it counts as
    // no setting; for user 1000 the result is /tmp/vesmira-1000.
    QTest::newRow("relative") << QByteArray("run") << fallback;
}

void TestSingleInstance::defaultFolder()
{
    QFETCH(QByteArray, runtimeDir);
    QFETCH(QString, expected);
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtimeDir);
    const QString folder = SingleInstance::defaultFolder();
    // Put back before the comparison, because a failing QCOMPARE returns and would leave the row's
    // value to later tests.
    qputenv("XDG_RUNTIME_DIR", saved);
    QCOMPARE(folder, expected);
}

void TestSingleInstance::fallbackFolder_data()
{
    QTest::addColumn<QByteArray>("stateDir");
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QString>("expected");
    QTest::newRow("state folder") << QByteArray("/home/u/state/") << QByteArray("/home/u")
                                  << "/home/u/state/vesmira";
    QTest::newRow("home") << QByteArray() << QByteArray("/home/u") << "/home/u/.local/state/vesmira";
    QTest::newRow("relative state folder")
        << QByteArray("state") << QByteArray("/home/u") << "/home/u/.local/state/vesmira";
    // With neither variable usable the answer is an empty string, not a path relative to the
    // current directory.
    QTest::newRow("no home") << QByteArray() << QByteArray() << QString();
}

void TestSingleInstance::fallbackFolder()
{
    QFETCH(QByteArray, stateDir);
    QFETCH(QByteArray, home);
    QFETCH(QString, expected);
    const QByteArray savedState = qgetenv("XDG_STATE_HOME");
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("XDG_STATE_HOME", stateDir);
    qputenv("HOME", home);
    const QString folder = SingleInstance::fallbackFolder();
    qputenv("XDG_STATE_HOME", savedState);
    qputenv("HOME", savedHome);
    QCOMPARE(folder, expected);
}

void TestSingleInstance::raiseRestoresMinimisedWindow()
{
    QWindow window;
    window.showMaximized();
    // Both states at once, so the checks can tell removing the minimised flag from resetting the
    // window to normal, which would lose the maximised one.
    window.setWindowStates(Qt::WindowMaximized | Qt::WindowMinimized);
    vesmira::raiseWindow(&window);
    QVERIFY(window.isVisible());
    QVERIFY(!(window.windowStates() & Qt::WindowMinimized));
    QVERIFY(window.windowStates() & Qt::WindowMaximized);
}

VESMIRA_TEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
