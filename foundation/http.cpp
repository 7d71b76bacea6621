/*
 * Builds GET requests, sends them as a FollowingReply and sorts an ended reply into a Failure. The
 * address rules build on one another: serverRoot() puts a setting into URL form and passes it to
 * isAllowedSource(), which asks isLoopbackHost() before it accepts plain http. Nothing here keeps
 * state; the limits and what became of them live in the reply.
 */
#include "foundation/http.h"

#include "foundation/followingreply.h"

#include <QHostAddress>

namespace vesmira::http {

QString userAgent()
{
    return QStringLiteral("Vesmira/0.1.2");
}

QNetworkRequest getRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

QNetworkReply* get(QNetworkAccessManager* nam, const QNetworkRequest& request, qint64 maxBytes,
                   int rateWindowMs)
{
    return new FollowingReply(nam, request, maxBytes, rateWindowMs);
}

bool endedTooSlow(const QNetworkReply* reply)
{
    // Null for a null reply or one of another class, so both give false.
    const auto* following = qobject_cast<const FollowingReply*>(reply);
    return following && following->endedTooSlow();
}

bool endedTooLarge(const QNetworkReply* reply)
{
    const auto* following = qobject_cast<const FollowingReply*>(reply);
    return following && following->endedTooLarge();
}

Failure failureOf(const QNetworkReply* reply)
{
    // The two limits come first: they end with TimeoutError and UnknownContentError, which the
    // switch below would call Other.
    if (endedTooSlow(reply))
        return Failure::TooSlow;
    if (endedTooLarge(reply))
        return Failure::TooLarge;
    // Without a status the attribute converts to 0 and the error code decides; a 404 stops here.
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() >= 400)
        return Failure::ServerError;
    switch (reply->error()) {
    case QNetworkReply::NoError:
        return Failure::None;
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return Failure::Unreachable;
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::TooManyRedirectsError:
        return Failure::RefusedRedirect;
    default:
        return Failure::Other;
    }
}

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // Parses literal addresses only and looks up no name, so "example.com" gives a null address.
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
    // The scheme has to be added before parsing: "localhost:8080" alone would be read as scheme
    // "localhost" with path "8080".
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
    // port() is -1 when none was given, which leaves it unset here too.
    root.setPort(url.port());
    return root;
}

} // namespace vesmira::http
