#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class QLocalServer;
class QLocalSocket;
class QWindow;

namespace vesmira {

// One running instance per user. The lock is a kernel flock on a file in a
// folder only this user can enter ($XDG_RUNTIME_DIR/vesmira, else
// /tmp/vesmira-<uid>); the kernel drops it when the process ends, even after
// a crash. A local socket beside the lock lets a second instance ask the
// first to come to the front: it sends "raise" and nothing else.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Claim {
        First,     // we hold the lock; call listen() once the application object exists
        Second,    // another instance runs and has been asked to come to the front
        Unchecked, // the lock could not be used (see errorString()); run as the first
    };

    // folder: where the lock and the socket live; empty for defaultFolder().
    explicit SingleInstance(const QString& folder = QString(), QObject* parent = nullptr);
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
    QString folder() const { return m_folder; }
    QString socketPath() const;

    static QString defaultFolder();

signals:
    // Another instance started: restore, raise and activate the main window.
    void raiseRequested();

private:
    bool prepareFolder();
    void onNewConnection();
    void onReadyRead(QLocalSocket* socket);

    QString m_folder;
    QString m_error;
    int m_lockFd = -1;
    QPointer<QLocalServer> m_server;
};

// What a raise request does to the main window: brings it back when
// minimised (keeping it maximised when it was), raises and activates it.
void raiseWindow(QWindow* window);

} // namespace vesmira
