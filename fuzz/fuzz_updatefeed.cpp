// The update feed and the server-address rule on text from outside: the feed
// body a server sends, and a server address as typed in the settings. Whatever
// the text, an address that passes is one we may fetch from, and a payload's
// file name stays one name inside the updates folder.
#include "app/updatefeed.h"
#include "foundation/http.h"

#include <QString>
#include <QUrl>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void fail(const char* what, const QString& text)
{
    std::fprintf(stderr, "%s: \"%s\"\n", what, qPrintable(text));
    std::abort();
}

bool fetchable(const QUrl& url)
{
    const QString scheme = url.scheme();
    return scheme == QLatin1String("https") ||
           (scheme == QLatin1String("http") && vesmira::http::isLoopbackHost(url.host()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vesmira;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);

    // The input as a server setting.
    const QUrl root = http::serverRoot(text);
    if (root.isValid()) {
        if (!http::isAllowedSource(root) || !fetchable(root))
            fail("server root not an allowed source", text);
        if (!root.userInfo().isEmpty() || !root.path().isEmpty() || root.hasQuery() || root.hasFragment())
            fail("server root with more than scheme, host and port", text);
    }
    const QUrl asUrl(text);
    if (http::isAllowedSource(asUrl) && !fetchable(asUrl))
        fail("allowed source that is neither https nor local http", text);

    // The input as a feed body, read at a feed on that server (or a fixed one).
    const QUrl feedUrl = root.isValid() ? root.resolved(QUrl(QStringLiteral("/feed.json")))
                                        : QUrl(QStringLiteral("https://updates.example.org/feed.json"));
    updatefeed::usableFeedUrl(feedUrl);
    for (const QString& arch : {QStringLiteral("x86_64"), QStringLiteral("arm64")}) {
        const updatefeed::Release release = updatefeed::parseFeed(bytes, arch);
        if (release.notes.size() > updatefeed::maxNotesLength)
            fail("notes too long", release.notes);
        if (updatefeed::isNewer(release.version, release.version))
            fail("version newer than itself", release.version);
        updatefeed::isNewer(release.version, QStringLiteral("0.1.2"));

        const QUrl payload(release.payloadUrl);
        if (updatefeed::allowedDownloadUrl(payload, feedUrl, QStringLiteral("updates.example.org")) &&
            !fetchable(payload))
            fail("payload allowed over an unsafe scheme", release.payloadUrl);
        const QString name = updatefeed::downloadFileName(payload);
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
            name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
            fail("payload file name leaves the updates folder", name);
    }
    return 0;
}
