#include "foundation/http.h"

#include <QDebug>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace vesmira::http {

QString userAgent()
{
    return QStringLiteral("Vesmira/0.1.2");
}

QNetworkRequest getRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    return request;
}

QNetworkReply* get(QNetworkAccessManager* nam, const QNetworkRequest& request)
{
    QNetworkRequest verified = request;
    verified.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                          QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkReply* reply = nam->get(verified);
    // The reply's own url() already names the target when it asks, so the
    // address each hop came from is kept here.
    QObject::connect(
        reply, &QNetworkReply::redirected, reply, [reply, from = verified.url()](const QUrl& target) mutable {
            // A redirect is checked like the address it replaces: a server we
            // trust must not hand the download to one we would refuse.
            const bool downgrade = from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
                                   target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0;
            if (isAllowedSource(target) && !downgrade) {
                from = target;
                emit reply->redirectAllowed();
                return;
            }
            qWarning().noquote() << "Refused a redirect from" << from.toString(QUrl::RemoveUserInfo) << "to"
                                 << target.toString(QUrl::RemoveUserInfo);
            reply->abort();
        });
    return reply;
}

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool isAllowedSource(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") ||
           (scheme == QLatin1String("http") && isLoopbackHost(url.host()));
}

QUrl serverRoot(const QString& setting)
{
    const QString value = setting.trimmed();
    if (value.isEmpty())
        return {};
    const QUrl url(value.contains(QLatin1String("://")) ? value : QStringLiteral("https://") + value,
                   QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() ||
        url.hasFragment() || (!url.path().isEmpty() && url.path() != QLatin1String("/")))
        return {};
    if (!isAllowedSource(url))
        return {};
    QUrl root;
    root.setScheme(url.scheme().toLower());
    root.setHost(url.host());
    root.setPort(url.port());
    return root;
}

} // namespace vesmira::http
