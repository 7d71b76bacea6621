/*
 * Runs crash reporting for the process: init() checks the endpoint, arms the fatal signal capture,
 * hooks Qt's messages and starts a sender on its own thread. From then on Qt messages become
 * breadcrumbs, and captureMessage() attaches them to an event and queues it to the sender. close()
 * undoes this in order and waits for the sender for a limited time. The state is shared by the
 * whole process; the breadcrumbs have a mutex and the active flag is atomic, because Qt messages
 * can come from several threads.
 */
#include "main/crashreportclient.h"

#include "main/crashreport_envelope.h"
#include "main/crashreportsender.h"
#include "main/crashsignalhandler.h"

#include "foundation/threadstop.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QMutex>
#include <QThread>

#include <atomic>
#include <utility>

namespace vesmira::crashreport {

namespace {

// Past this number the oldest breadcrumb is dropped for each new one.
constexpr int maxBreadcrumbs = 100;
// How long the sender may take to stop once told to drop what it still sends.
constexpr int quitWaitMs = 1000;

QString errorText;
std::atomic<bool> active{false};
Options current;
// Non-null means there is something for close() to stop.
QThread* senderThread = nullptr;
CrashReportSender* sender = nullptr;

QMutex breadcrumbLock;
QList<QJsonObject> breadcrumbs;

// Still called after close(), because the message handler stays installed and merely passes
// messages on.
QtMessageHandler previousHandler = nullptr;
bool handlerInstalled = false;

const char* levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "error";
    case QtFatalMsg:
        return "fatal";
    }
    return "info";
}

const char* levelName(Level level)
{
    // Indexed by the enum's value, so the order must follow that of Level.
    constexpr const char* names[] = {"debug", "info", "warning", "error", "fatal"};
    return names[int(level)];
}

// Records each message twice: for the signal capture, whose breadcrumbs go with a crash, and in
// the list that captureMessage() reads.
void onQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (active.load()) {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        recordCrashBreadcrumb(now.toMSecsSinceEpoch(), levelName(type), message);
        QJsonObject crumb{
            {"timestamp", isoTimestamp(now)},
            {"level", levelName(type)},
            {"category", context.category ? QString::fromUtf8(context.category) : QString("qt")},
            {"message", message}};
        // Released at the end of this block, before the previous handler runs, so output code
        // never holds up other threads waiting for the list.
        QMutexLocker lock(&breadcrumbLock);
        breadcrumbs.append(crumb);
        if (breadcrumbs.size() > maxBreadcrumbs)
            breadcrumbs.removeFirst();
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

// A header line's value must stay on its line.
QByteArray oneLine(const QString& text)
{
    // A release of "1.0\nsignal 6" would otherwise add a line that the report parser takes for a
    // key.
    return text.toUtf8().replace('\n', ' ').replace('\r', ' ');
}

bool fail(const QString& why)
{
    errorText = why;
    return false;
}

} // namespace

bool init(const Options& options)
{
    // Allows a second init() with new options. It runs before any check, so a failed init() leaves
    // reporting off.
    close();
    errorText.clear();
    Dsn dsn;
    QString why;
    if (!parseDsn(options.dsn, &dsn, &why))
        return fail(why);
    const QString folder = QDir::fromNativeSeparators(options.databasePath);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return fail(
            QStringLiteral("The crash-report folder %1 cannot be created.").arg(options.databasePath));

    // Chosen ahead of the crash, along with the whole header, because a signal handler can do
    // little work of its own. The id names the file and also stands inside it.
    const QString eventId = newEventId();
    const QByteArray header = QByteArray(crashFileMagic) + "\nevent_id " + eventId.toLatin1() + "\nrelease " +
                              oneLine(options.release) + "\nenvironment " + oneLine(options.environment) +
                              '\n';
    if (!armFatalSignalCapture(folder + '/' + eventId + QStringLiteral(".crash"), header))
        return fail(QStringLiteral("The crash-report folder's path is too long."));

    {
        QMutexLocker lock(&breadcrumbLock);
        breadcrumbs.clear();
    }
    clearCrashBreadcrumbs();
    // Installed once: a second installation would find ourselves as the
    // previous handler, and the file logger installed after us chains to us.
    if (!handlerInstalled) {
        previousHandler = qInstallMessageHandler(onQtMessage);
        handlerInstalled = true;
    }
    // Stored before active is set, since captureMessage() reads the release and environment from
    // it once active is true.
    current = options;
    current.databasePath = folder;
    active.store(true);

    senderThread = new QThread;
    senderThread->setObjectName(QStringLiteral("crash report sender"));
    // Created without a parent, because a QObject with one cannot be moved to another thread.
    sender = new CrashReportSender(folder, dsn);
    sender->moveToThread(senderThread);
    // The sender is deleted as its thread finishes, so close() deletes only the thread object.
    QObject::connect(senderThread, &QThread::finished, sender, &QObject::deleteLater);
    // With the sender as context, the warning is issued on the sender's thread.
    QObject::connect(
        sender, &CrashReportSender::failed, sender, [](const QString& file, const QString& error) {
            qWarning().noquote() << "Crash report" << QFileInfo(file).fileName() << "not sent:" << error;
        });
    senderThread->start();
    // Queued so that it runs on the sender's thread once its event loop is up, not in the caller.
    QMetaObject::invokeMethod(sender, &CrashReportSender::sendPending, Qt::QueuedConnection);
    return true;
}

bool isActive()
{
    return active.load();
}

QString lastError()
{
    return errorText;
}

QString captureMessage(Level level, const QString& logger, const QString& message)
{
    // An empty id tells the caller that nothing was captured.
    if (!active.load())
        return {};
    const QString eventId = newEventId();
    QJsonObject event{
        {"event_id", eventId},        {"timestamp", isoTimestamp(QDateTime::currentDateTimeUtc())},
        {"platform", "native"},       {"level", levelName(level)},
        {"logger", logger},           {"message", QJsonObject{{"formatted", message}}},
        {"release", current.release}, {"environment", current.environment}};
    {
        // Held only while the list is copied into the event; the JSON text is made after the lock
        // is gone.
        QMutexLocker lock(&breadcrumbLock);
        QJsonArray values;
        for (const QJsonObject& crumb : std::as_const(breadcrumbs))
            values.append(crumb);
        if (!values.isEmpty())
            event.insert("breadcrumbs", QJsonObject{{"values", values}});
    }
    const QByteArray json = QJsonDocument(event).toJson(QJsonDocument::Compact);
    // The id is returned as soon as the call is queued, so having one does not mean the event was
    // stored or sent.
    QMetaObject::invokeMethod(sender, "storeAndSend", Qt::QueuedConnection, Q_ARG(QString, eventId),
                              Q_ARG(QByteArray, json));
    return eventId;
}

void close(int timeoutMs)
{
    if (!senderThread)
        return;
    // Cleared first, so new messages stop adding breadcrumbs and events before the sender is told
    // to finish.
    active.store(false);
    disarmFatalSignalCapture();
    QMetaObject::invokeMethod(sender, &CrashReportSender::finishAndQuit, Qt::QueuedConnection);
    // Emptied before the wait, so even the early return below leaves a state from which init() can
    // start again.
    QThread* thread = std::exchange(senderThread, nullptr);
    sender = nullptr;
    if (!thread->wait(QDeadlineTimer(timeoutMs))) {
        // Unfinished sends are dropped with the thread; their files stay. A
        // thread stuck in a system call is left behind, never destroyed.
        if (!stopThread(thread, quitWaitMs, "The crash-report sender"))
            return;
    }
    // Reached only when the thread has stopped; destroying a running QThread would abort the
    // program.
    delete thread;
}

} // namespace vesmira::crashreport
