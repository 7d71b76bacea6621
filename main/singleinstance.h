#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;
class QWindow;

namespace vesmira {

// One running instance per user. The lock is a kernel flock on a file in a
// folder only this user can enter ($XDG_RUNTIME_DIR/vesmira, else
// /tmp/vesmira-<uid>); the kernel drops it when the process ends, even after
// a crash. When that folder cannot be trusted (someone else's, a link, open
// to others), the lock moves to a folder in the user's home
// ($XDG_STATE_HOME/vesmira, else ~/.local/state/vesmira), so every start
// still agrees on one lock. A local socket beside the lock lets a second
// instance ask the first to come to the front: it sends "raise" and nothing
// else.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Claim {
        First,     // we hold the lock; call listen() once the application object exists
        Second,    // another instance runs and has been asked to come to the front
        Unchecked, // the lock could not be used (see errorString()); run as the first
    };

    // folder: where the lock and the socket live, fallback: where they go when
    // folder is refused; empty for defaultFolder() and fallbackFolder().
    explicit SingleInstance(const QString& folder = QString(), const QString& fallback = QString(),
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock, or asks the instance holding it to come to the front.
    // Needs no application object, so a second instance can leave before it
    // builds one.
    Claim claim();

    // On the first instance: answers "raise" from other instances of this
    // user with raiseRequested(). A socket file a crashed instance left is
    // replaced. Needs the application object; the listening socket goes with
    // it, so this object may outlive the application object.
    bool listen();

    QString errorString() const { return m_error; }
    // What claim() and listen() had to work around or give up, in words, for
    // the log: it does not exist yet when the lock is claimed.
    QStringList warnings() const { return m_warnings; }
    // The folder in use: the first one, or the fallback after claim() refused it.
    QString folder() const { return m_folder; }
    QString socketPath() const;

    static QString defaultFolder();
    // Empty when the user has no absolute home folder.
    static QString fallbackFolder();

signals:
    // Another instance started: restore, raise and activate the main window.
    void raiseRequested();

private:
    bool prepareFolder(bool repairMode);
    Claim claimIn();
    bool clearSocketPath();
    void onNewConnection();
    void onReadyRead(QLocalSocket* socket);

    QString m_folder;
    QString m_fallback;
    QString m_error;
    QStringList m_warnings;
    int m_lockFd = -1;
    QPointer<QLocalServer> m_server;
};

// What a raise request does to the main window: brings it back when
// minimised (keeping it maximised when it was), raises and activates it.
void raiseWindow(QWindow* window);

} // namespace vesmira
