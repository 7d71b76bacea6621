#pragma once

#include "foundation/foundation_export.h"

#include <QNetworkRequest>
#include <QString>
#include <QUrl>

namespace vesmira::http {

// "Vesmira/0.1.2": how every request of ours identifies itself.
VESMIRA_FOUNDATION_EXPORT QString userAgent();

// A GET request for url carrying our User-Agent and following redirects,
// except one from https to plain http. No time-out or other setting: those
// belong to the caller.
VESMIRA_FOUNDATION_EXPORT QNetworkRequest getRequest(const QUrl& url);

// True for "localhost" and for any loopback address (127.0.0.0/8, ::1).
VESMIRA_FOUNDATION_EXPORT bool isLoopbackHost(const QString& host);

// The root URL (scheme, host, port) of a server named by a setting: "host",
// "host:port" or "scheme://host[:port]", https when no scheme is given.
// Invalid when refused: anything but https, except plain http to a loopback
// address, and any user info, path, query or fragment of its own. What we
// download decides what the program shows or runs, so only an authenticated
// server, or one on this machine, may deliver it.
VESMIRA_FOUNDATION_EXPORT QUrl serverRoot(const QString& setting);

} // namespace vesmira::http
