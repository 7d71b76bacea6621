#include "foundation/http.h"

namespace vesmira::http {

QString userAgent()
{
    return QStringLiteral("Vesmira/0.1.2");
}

QNetworkRequest getRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    return request;
}

} // namespace vesmira::http
