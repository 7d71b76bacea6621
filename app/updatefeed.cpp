/*
 * Turns a downloaded feed body into a Release and supplies the checks that go around it: whether
 * the feed's address may be requested, whether the offered version is later, whether the payload's
 * address may be fetched and what its file is called. parseFeed() judges no address itself, so
 * payloadUrl is just text from the feed until allowedDownloadUrl() has accepted it. Missing or
 * mistyped JSON members become empty strings or objects, and those empties drive the fallbacks. No
 * state is kept between calls.
 */
#include "app/updatefeed.h"

#include "foundation/http.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QVersionNumber>

namespace vesmira::updatefeed {

namespace {

QString text(const QJsonObject& object, const char* member)
{
    return object.value(QLatin1String(member)).toString();
}

// A member that is missing or no object reads as an empty object.
QJsonObject nonEmptyObject(const QJsonObject& files, const QString& name)
{
    return files.value(name).toObject();
}

// The "files" entry for the architecture; feeds name x86-64 and arm64 builds
// in more than one way.
QJsonObject architectureEntry(const QJsonObject& files, const QString& arch)
{
    QJsonObject entry = nonEmptyObject(files, arch);
    // An entry that is present but empty counts as missing here, so the other spelling is still
    // tried.
    if (entry.isEmpty() && (arch == QLatin1String("x86_64") || arch == QLatin1String("x64"))) {
        entry = nonEmptyObject(files, QStringLiteral("x64"));
        if (entry.isEmpty())
            entry = nonEmptyObject(files, QStringLiteral("x86_64"));
    }
    if (entry.isEmpty() && arch == QLatin1String("arm64"))
        entry = nonEmptyObject(files, QStringLiteral("aarch64"));
    return entry;
}

} // namespace

QString normalizeVersion(const QString& text)
{
    // Trimming comes first so that a "v" behind blanks is still found at the start: " v1.4.0-rc1 "
    // becomes "1.4.0".
    QString version = text.trimmed();
    if (version.startsWith(QLatin1Char('v'), Qt::CaseInsensitive))
        version.remove(0, 1);
    const qsizetype dash = version.indexOf(QLatin1Char('-'));
    if (dash >= 0)
        version.truncate(dash);
    return version;
}

bool isNewer(const QString& candidate, const QString& current)
{
    const QVersionNumber newer = QVersionNumber::fromString(normalizeVersion(candidate));
    const QVersionNumber running = QVersionNumber::fromString(normalizeVersion(current));
    // Strictly greater, so the same version is not newer, and neither is "1.4.0-rc1" against
    // "1.4.0"; "1.10.0" does beat "1.9.0".
    return QVersionNumber::compare(newer, running) > 0;
}

Release parseFeed(const QByteArray& body, const QString& cpuArchitecture)
{
    const QJsonObject feed = QJsonDocument::fromJson(body).object();
    Release release;

    QString version = text(feed, "version");
    if (version.isEmpty())
        version = text(feed, "tag_name");
    release.version = normalizeVersion(version);

    release.notes = text(feed, "notes").trimmed();
    if (release.notes.isEmpty())
        release.notes = text(feed, "body").trimmed();
    // Three characters are held back for the dots: 597 + 3 makes exactly 600.
    if (release.notes.size() > maxNotesLength)
        release.notes = release.notes.left(maxNotesLength - 3) + QStringLiteral("...");

    const QJsonObject entry =
        architectureEntry(feed.value(QStringLiteral("files")).toObject(), cpuArchitecture);
    // Address and digest are read from the same object, so an entry without a digest yields an
    // empty one, not the top-level digest of a different payload.
    const QJsonObject& source = entry.isEmpty() ? feed : entry;
    release.payloadUrl = text(source, "url").trimmed();
    release.sha256 = text(source, "sha256").trimmed().toLower();
    if (release.payloadUrl.isEmpty())
        release.payloadUrl = text(feed, "html_url").trimmed();
    return release;
}

bool usableFeedUrl(const QUrl& feedUrl)
{
    if (!feedUrl.isValid() || feedUrl.host().isEmpty())
        return false;
    // QUrl keeps schemes in lower case, so an exact comparison is enough.
    const QString scheme = feedUrl.scheme();
    return scheme == QLatin1String("https") ||
           (scheme == QLatin1String("http") && http::isLoopbackHost(feedUrl.host()));
}

bool allowedDownloadUrl(const QUrl& url, const QUrl& feedUrl, const QString& builtInHost)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const bool https = url.scheme() == QLatin1String("https");
    if (http::isLoopbackHost(feedUrl.host())) {
        // A local test feed may point anywhere over https, but plain http
        // only stays acceptable while it never leaves the machine.
        return https || (url.scheme() == QLatin1String("http") && http::isLoopbackHost(url.host()));
    }
    if (!https)
        return false;
    const QString host = url.host();
    return host.compare(feedUrl.host(), Qt::CaseInsensitive) == 0 ||
           (!builtInHost.isEmpty() && host.compare(builtInHost, Qt::CaseInsensitive) == 0);
}

QString downloadFileName(const QUrl& url)
{
    // Decoding before the cut matters: "/a/x%2Fy.zip" gives "y.zip", not a name with a slash in
    // it.
    const QString path = url.path(QUrl::FullyDecoded);
    // With no separator both searches give -1, and cut + 1 = 0 keeps the whole path.
    const qsizetype cut = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString name = path.mid(cut + 1);
    // "." and ".." would name the updates folder or its parent, not a file in it.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("Vesmira-update.bin");
    return name;
}

} // namespace vesmira::updatefeed
