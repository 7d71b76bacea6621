// The thumbnail server's folder listing and the choice of a game's image:
// whatever the page, every name taken from it stays one file name in its
// folder, and the name chosen for a game is one the listing holds.
#include "plugins/covers/thumbnailnames.h"
#include "plugins/covers/thumbnailserver.h"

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

const QString folder = QStringLiteral("Nintendo - Super Nintendo Entertainment System");
const QString kindFolder = QStringLiteral("Named_Boxarts");

// The request for a name must ask for that file in the listing's folder.
void checkRequest(const QString& name)
{
    const QUrl server(QStringLiteral("https://thumbnails.example.org"));
    const QUrl url = vesmira::thumbnailUrl(server, folder, kindFolder, name);
    const QString expected =
        QLatin1Char('/') + folder + QLatin1Char('/') + kindFolder + QLatin1Char('/') + name;
    if (!url.isValid() || url.host() != server.host() || url.path(QUrl::FullyDecoded) != expected ||
        url.adjusted(QUrl::NormalizePathSegments).path(QUrl::FullyDecoded) != expected)
        fail("request leaves the listing's folder", url.toString());
}

bool listed(const vesmira::ThumbnailListing& listing, const QString& name)
{
    for (const QStringList& names : listing.byKey) {
        if (names.contains(name))
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vesmira;
    // The first line names the game, the rest is the listing page.
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype newline = input.indexOf('\n');
    const QString title = QString::fromUtf8(newline < 0 ? input : input.left(newline));
    const QByteArray page = newline < 0 ? QByteArray() : input.mid(newline + 1);

    const ThumbnailListing listing = parseThumbnailListing(page);
    for (auto it = listing.byKey.cbegin(); it != listing.byKey.cend(); ++it) {
        if (it.key().isEmpty() || it->isEmpty())
            fail("empty key or name list", it.key());
        for (const QString& name : *it) {
            if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char('/')) ||
                name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
                fail("listed name is no plain file name", name);
            checkRequest(name);
        }
    }
    for (auto it = listing.keysByBare.cbegin(); it != listing.keysByBare.cend(); ++it) {
        for (const QString& key : *it) {
            if (!listing.byKey.contains(key))
                fail("bare key names a key that is not listed", key);
        }
    }

    for (const QString& chosen : {chooseThumbnailName(title, QString(), listing),
                                  chooseThumbnailName(QString(), QLatin1String("/roms/") + title, listing)}) {
        if (!chosen.isEmpty() && !listed(listing, chosen))
            fail("chosen name not in the listing", chosen);
    }
    thumbnailBareKey(thumbnailBaseTitle(title).toLower());
    return 0;
}
