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

} // namespace vesmira::http
