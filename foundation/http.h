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

// A GET request for url carrying our User-Agent. Qt follows no redirect of
// it: send it with get() below, which follows those that the server-address
// rule allows. No time-out or other setting: those belong to the caller.
VESMIRA_FOUNDATION_EXPORT QNetworkRequest getRequest(const QUrl& url);

// Download servers and mirrors hand a download on two or three times; more
// than this is a server going round in circles.
inline constexpr int maxRedirects = 10;
// Even a poor mobile link moves several KiB a second; a server below this
// for a whole window is stuck or dripping.
inline constexpr qint64 slowestUsefulRate = 1024; // bytes a second

// Requests still under way once a server is found unreachable: those that
// meet the same refusal end on their own within moments, but Qt leaves some
// queued behind a failed host lookup until their time-out. A caller ends
// what is left after this long; ending it at once would also cancel replies
// whose refusal is on its way, and Qt warns at their second error.
inline constexpr int endUnderWayAfterUnreachableMs = 1000;

// Sends request and follows its redirects itself, each only to an allowed
// source (see isAllowedSource) and never from https to plain http, at most
// maxRedirects and never back to an address of the chain. The reply is the
// last hop's; it fails with InsecureRedirectError or TooManyRedirectsError
// at a refused hop, with ProtocolFailure when the server gives no final
// status, and with RemoteHostClosedError when the body ends before its
// announced length.
//
// The body may hold at most maxBytes, whatever marks its end (a length,
// chunks or the closing of the connection): a longer announced length is
// refused with the headers, and a body that grows past it ends the reply with
// UnknownContentError and endedTooLarge(). The reply takes the body in as it
// arrives, and Qt no more than 1 MiB ahead of it, so memory stays within the
// bound whether or not the caller reads as it goes.
//
// With rateWindowMs above 0, the time from the start is cut into
// back-to-back windows of that length, and a download that brings fewer than
// slowestUsefulRate bytes a second in one of them (a server that never
// answers included) ends with TimeoutError and endedTooSlow(). Both limits
// count the bytes that arrived, not what the network stack reports.
VESMIRA_FOUNDATION_EXPORT QNetworkReply* get(QNetworkAccessManager* nam, const QNetworkRequest& request,
                                             qint64 maxBytes, int rateWindowMs = 0);

// The reply of get() ended because the server was too slow.
VESMIRA_FOUNDATION_EXPORT bool endedTooSlow(const QNetworkReply* reply);
// The reply of get() ended because the body was larger than its bound.
VESMIRA_FOUNDATION_EXPORT bool endedTooLarge(const QNetworkReply* reply);

// Why a reply of get() failed, as far as a message to the user needs to know.
enum class Failure {
    None,            // a whole answer with a status below 400
    Unreachable,     // no connection: the host is unknown or turns it away, or the network is down
    TooSlow,         // see endedTooSlow
    TooLarge,        // see endedTooLarge
    ServerError,     // an answer with a status of 400 or above
    RefusedRedirect, // sent on to an address that is not allowed, or in circles
    Other,           // anything else: TLS, a cut connection, an abort
};
VESMIRA_FOUNDATION_EXPORT Failure failureOf(const QNetworkReply* reply);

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
