#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUrl>

// The crash-report service's wire format, as pure functions: reading an
// endpoint (DSN), the envelope a report travels in, and turning a report file
// that the fatal signal handler wrote into an event.
namespace vesmira::crashreport {

// "<scheme>://<public key>[:<secret>]@<host>[:<port>][/<path>]/<project id>"
struct Dsn
{
    QString text; // the endpoint as given
    QString publicKey;
    QString secretKey;
    QString projectId;
    QUrl envelopeUrl; // ".../api/<project id>/envelope/"
};

// Reads an endpoint. Only https is accepted, and plain http only towards a
// loopback address, so reports never cross a network in clear. False with a
// reason in error otherwise.
bool parseDsn(const QString& text, Dsn* dsn, QString* error);

// Value of the "X-Sentry-Auth" request header for dsn.
QByteArray authHeader(const Dsn& dsn, const QString& client);

// A new event id: 32 lower-case hexadecimal digits.
QString newEventId();

// RFC 3339 in UTC with milliseconds, as the service expects time stamps.
QString isoTimestamp(const QDateTime& time);

// One envelope carrying one event: a header line (event_id, dsn, sent_at),
// the item header line (type "event" and the payload's length), the payload.
QByteArray buildEnvelope(const QJsonObject& event, const QString& dsn, const QDateTime& sentAt);

// The first line of every report file the fatal signal handler writes.
inline constexpr char crashFileMagic[] = "vesmira-crash 1";

// The event for a report file; an empty object when the text is not such a
// file. A file cut short by a second fault still gives what it holds.
QJsonObject crashEventFromReport(const QByteArray& report);

} // namespace vesmira::crashreport
