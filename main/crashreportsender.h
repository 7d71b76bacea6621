#pragma once

#include "main/crashreport_envelope.h"

#include <QObject>
#include <QSet>
#include <QString>

class QNetworkAccessManager;

namespace vesmira::crashreport {

// Sends stored events ("<id>.event", the event as JSON) and fatal-signal
// reports ("<id>.crash") from the crash-report folder to the endpoint, one
// envelope each, and deletes a file once the endpoint has taken it. A file
// that could not be sent stays for the next start.
//
// A worker: no parent, moved to its own thread, called only through queued
// calls; its network access manager is made on that thread.
class CrashReportSender : public QObject
{
    Q_OBJECT
public:
    CrashReportSender(const QString& folder, const Dsn& dsn);

    // Sends every event and report in the folder that is not already on its way.
    Q_INVOKABLE void sendPending();
    // Writes one new event into the folder, then sends it.
    Q_INVOKABLE void storeAndSend(const QString& eventId, const QByteArray& eventJson);
    // Ends the thread as soon as nothing is on its way.
    Q_INVOKABLE void finishAndQuit();

signals:
    void delivered(const QString& file);
    void failed(const QString& file, const QString& error);

private:
    void send(const QString& file);
    void onReplyFinished(const QString& file, int status, const QString& error);
    void quitIfIdle();

    QString m_folder;
    Dsn m_dsn;
    QNetworkAccessManager* m_network = nullptr;
    QSet<QString> m_inFlight;
    bool m_quitWhenIdle = false;
};

} // namespace vesmira::crashreport
