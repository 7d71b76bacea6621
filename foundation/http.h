#pragma once

#include "foundation/foundation_export.h"

#include <QNetworkRequest>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace vesmira::http {

// "Vesmira/0.1.2": how every request of ours identifies itself.
VESMIRA_FOUNDATION_EXPORT QString userAgent();

// A GET request for url carrying our User-Agent. Redirects wait for the
// caller's verdict: send it with get() below, which follows only those that
// the server-address rule allows. No time-out or other setting: those belong
// to the caller.
VESMIRA_FOUNDATION_EXPORT QNetworkRequest getRequest(const QUrl& url);

// Sends request and follows a redirect only to an allowed source (see
// isAllowedSource) and never from https to plain http; any other redirect
// aborts the reply, which then finishes with OperationCanceledError.
VESMIRA_FOUNDATION_EXPORT QNetworkReply* get(QNetworkAccessManager* nam, const QNetworkRequest& request);

// True for "localhost" and for any loopback address (127.0.0.0/8, ::1).
VESMIRA_FOUNDATION_EXPORT bool isLoopbackHost(const QString& host);

// Whether something we download may come from url: https, or plain http to a
// loopback address. What we download decides what the program shows or runs,
// so only an authenticated server, or one on this machine, may deliver it.
VESMIRA_FOUNDATION_EXPORT bool isAllowedSource(const QUrl& url);

// The root URL (scheme, host, port) of a server named by a setting: "host",
// "host:port" or "scheme://host[:port]", https when no scheme is given.
// Invalid when refused: a root that isAllowedSource refuses, and any user
// info, path, query or fragment of its own.
VESMIRA_FOUNDATION_EXPORT QUrl serverRoot(const QString& setting);

} // namespace vesmira::http
