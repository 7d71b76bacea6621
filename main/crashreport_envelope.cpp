/*
 * Converts between the crash-report service's text formats and Qt types, without touching files or
 * the network. parseDsn() splits the endpoint into the keys for authHeader() and the address to
 * post to. crashEventFromReport() reads a report line by line, handing breadcrumb and backtrace
 * lines to their own parsers, and yields an event that buildEnvelope() can wrap. The line parsers
 * return an empty object for a line they cannot use, and the caller leaves it out, so one damaged
 * line does not cost the whole report.
 */
#include "main/crashreport_envelope.h"

#include "foundation/http.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QUuid>

#include <csignal>

namespace vesmira::crashreport {

namespace {

// Ties a signal number to the name and the description shown in the event.
struct SignalText
{
    int number;
    const char* name;
    const char* description;
};

// Uses the platform's own constants, because signal numbers differ between systems.
constexpr SignalText signalTexts[] = {
    {SIGSEGV, "SIGSEGV", "Segmentation fault"},
    {SIGBUS, "SIGBUS", "Bus error"},
    {SIGFPE, "SIGFPE", "Floating-point exception"},
    {SIGILL, "SIGILL", "Illegal instruction"},
    {SIGABRT, "SIGABRT", "Aborted"},
};

// Null for a signal outside the table; the caller then words the event from the bare number.
const SignalText* findSignal(int number)
{
    for (const auto& s : signalTexts) {
        if (s.number == number)
            return &s;
    }
    return nullptr;
}

// One line of backtrace_symbols_fd: "/lib/x.so(function+0x1a) [0x7f..]",
// "/bin/prog(+0x1234) [0x55..]" or just "[0x55..]".
QJsonObject frameFromLine(const QByteArray& line)
{
    QJsonObject frame;
    // Searched from the end, because the address comes last and a module path may itself contain
    // brackets.
    const qsizetype open = line.lastIndexOf('[');
    const qsizetype close = line.lastIndexOf(']');
    if (open < 0 || close < open)
        return frame;
    frame.insert("instruction_addr", QString::fromLatin1(line.mid(open + 1, close - open - 1)));
    // What stands before the address is the module path, with the parenthesis part if there is
    // one; a bare "[0x55..]" leaves it empty and gives a frame with the address alone.
    const QByteArray object = line.left(open).trimmed();
    const qsizetype paren = object.indexOf('(');
    const QByteArray package = paren < 0 ? object : object.left(paren);
    if (!package.isEmpty())
        frame.insert("package", QString::fromUtf8(package));
    if (paren >= 0) {
        // "function+offset" or, without a symbol, "+offset" from the module's start:
        // either lets the service place the address.
        const QByteArray inner = object.mid(paren + 1, object.lastIndexOf(')') - paren - 1);
        // Without a plus sign the whole inner text is taken as the function and the offset is 0.
        const qsizetype plus = inner.indexOf('+');
        const QByteArray function = plus < 0 ? inner : inner.left(plus);
        bool ok = false;
        const quint64 address = line.mid(open + 1, close - open - 1).toULongLong(&ok, 16);
        const quint64 offset = plus < 0 ? 0 : inner.mid(plus + 1).toULongLong(nullptr, 16);
        if (!function.isEmpty())
            frame.insert("function", QString::fromUtf8(function));
        // An offset of 0 adds no base address, and one larger than the address would wrap around
        // in the unsigned subtraction.
        if (ok && offset != 0 && offset <= address) {
            // For "x.so(f+0x1a) [0x501a]" the base is 0x5000 and goes in as symbol_addr, the start
            // of f. With "(+0x1a)" the same sum gives the start of the module, image_addr.
            const QString base = "0x" + QString::number(address - offset, 16);
            frame.insert(function.isEmpty() ? "image_addr" : "symbol_addr", base);
        }
    }
    return frame;
}

// "breadcrumb <unix ms> <level> <text>"
QJsonObject breadcrumbFromLine(const QByteArray& rest)
{
    const QList<QByteArray> parts = rest.split(' ');
    QJsonObject crumb;
    // A time and a level are required; the text may be missing and is then an empty message.
    if (parts.size() < 2)
        return crumb;
    bool ok = false;
    const qint64 ms = parts[0].toLongLong(&ok);
    if (!ok)
        return crumb;
    crumb.insert("timestamp", isoTimestamp(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)));
    crumb.insert("level", QString::fromLatin1(parts[1]));
    crumb.insert("category", "qt");
    // Cut from the original bytes, not from the parts, so spaces in the text survive. The 2 stands
    // for the two separators: in "17 debug a b" the text starts at 2 + 5 + 2 = 9.
    crumb.insert("message", QString::fromUtf8(rest.mid(parts[0].size() + parts[1].size() + 2)));
    return crumb;
}

} // namespace

// Writes to dsn only on success, so a failed call leaves the caller's value as it was. error may
// be null.
bool parseDsn(const QString& text, Dsn* dsn, QString* error)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!url.isValid() || url.host().isEmpty())
        return fail(QStringLiteral("The crash-report endpoint is not a valid address."));
    if (scheme != QLatin1String("https") &&
        !(scheme == QLatin1String("http") && http::isLoopbackHost(url.host())))
        return fail(QStringLiteral("The crash-report endpoint must use https."));
    if (url.userName().isEmpty())
        return fail(QStringLiteral("The crash-report endpoint has no public key."));
    // Trailing slashes are dropped first, or the project id after the last slash would come out
    // empty.
    QString path = url.path();
    while (path.endsWith('/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf('/');
    const QString project = path.mid(slash + 1);
    // An address without a path has no slash at all, so both tests are needed.
    if (slash < 0 || project.isEmpty())
        return fail(QStringLiteral("The crash-report endpoint has no project id."));

    Dsn result;
    result.text = text.trimmed();
    result.publicKey = url.userName();
    result.secretKey = url.password();
    result.projectId = project;
    QUrl envelope;
    envelope.setScheme(scheme);
    envelope.setHost(url.host());
    // QUrl gives -1 for an address without a port, and setting -1 leaves it without one.
    envelope.setPort(url.port());
    envelope.setPath(path.left(slash) + "/api/" + project + "/envelope/");
    result.envelopeUrl = envelope;
    *dsn = result;
    return true;
}

QByteArray authHeader(const Dsn& dsn, const QString& client)
{
    QByteArray header = "Sentry sentry_version=7, sentry_client=" + client.toUtf8() +
                        ", sentry_key=" + dsn.publicKey.toUtf8();
    if (!dsn.secretKey.isEmpty())
        header += ", sentry_secret=" + dsn.secretKey.toUtf8();
    return header;
}

QString newEventId()
{
    // Id128 is the form without braces and dashes.
    return QUuid::createUuid().toString(QUuid::Id128);
}

QString isoTimestamp(const QDateTime& time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// The header copies event_id from the event, so the event must have one by now.
QByteArray buildEnvelope(const QJsonObject& event, const QString& dsn, const QDateTime& sentAt)
{
    // Compact JSON contains no raw line breaks, which lets a newline separate the three parts. The
    // length below counts the payload's bytes, not the newline after it.
    const QByteArray payload = QJsonDocument(event).toJson(QJsonDocument::Compact);
    const QJsonObject header{
        {"event_id", event.value("event_id")}, {"dsn", dsn}, {"sent_at", isoTimestamp(sentAt)}};
    const QJsonObject item{
        {"type", "event"}, {"length", payload.size()}, {"content_type", "application/json"}};
    return QJsonDocument(header).toJson(QJsonDocument::Compact) + '\n' +
           QJsonDocument(item).toJson(QJsonDocument::Compact) + '\n' + payload + '\n';
}

QJsonObject crashEventFromReport(const QByteArray& report)
{
    QList<QByteArray> lines = report.split('\n');
    // The whole first line must match, so a report with another number after the name is refused
    // too.
    if (lines.isEmpty() || lines.first() != crashFileMagic)
        return {};

    QJsonObject event{{"platform", "native"}, {"level", "fatal"}};
    QJsonArray breadcrumbs;
    QJsonArray frames;
    int signal = 0;
    bool inBacktrace = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (line.isEmpty())
            continue;
        // The backtrace is the last section: once its line is seen, everything after it is read as
        // frames and no longer as keys.
        if (inBacktrace) {
            const QJsonObject frame = frameFromLine(line);
            if (!frame.isEmpty())
                frames.prepend(frame); // the service lists the innermost frame last
            continue;
        }
        // A line without a space is a key with an empty value, as the "backtrace" line is.
        const qsizetype space = line.indexOf(' ');
        const QByteArray key = space < 0 ? line : line.left(space);
        const QByteArray value = space < 0 ? QByteArray() : line.mid(space + 1);
        if (key == "backtrace") {
            inBacktrace = true;
        } else if (key == "event_id" || key == "release" || key == "environment") {
            event.insert(QString::fromLatin1(key), QString::fromUtf8(value));
        } else if (key == "signal") {
            // Text that is not a number gives 0, the same as a report without a signal line.
            signal = value.toInt();
        } else if (key == "timestamp") {
            // Whole seconds here, while breadcrumb lines carry milliseconds.
            event.insert("timestamp",
                         isoTimestamp(QDateTime::fromSecsSinceEpoch(value.toLongLong(), Qt::UTC)));
        } else if (key == "breadcrumb") {
            const QJsonObject crumb = breadcrumbFromLine(value);
            if (!crumb.isEmpty())
                breadcrumbs.append(crumb);
        }
    }
    if (!event.contains("event_id"))
        event.insert("event_id", newEventId());

    // A signal outside the table, say 99, becomes "signal 99" with the value "Fatal signal".
    const SignalText* known = findSignal(signal);
    const QString name = known ? QString::fromLatin1(known->name) : QStringLiteral("signal %1").arg(signal);
    QJsonObject exception{
        {"type", name},
        {"value", known ? QString::fromLatin1(known->description) : QStringLiteral("Fatal signal")},
        {"mechanism",
         QJsonObject{{"type", "signalhandler"},
                     {"handled", false},
                     {"synthetic", true},
                     {"meta", QJsonObject{{"signal", QJsonObject{{"number", signal}, {"name", name}}}}}}}};
    if (!frames.isEmpty())
        exception.insert("stacktrace", QJsonObject{{"frames", frames}});
    event.insert("exception", QJsonObject{{"values", QJsonArray{exception}}});
    if (!breadcrumbs.isEmpty())
        event.insert("breadcrumbs", QJsonObject{{"values", breadcrumbs}});
    return event;
}

} // namespace vesmira::crashreport
