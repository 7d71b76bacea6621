#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// How the thumbnail server's file names are matched to games. The server names
// its images after full game names with region and revision tags, several
// variants side by side, and with a few characters replaced by "_"; these
// functions reduce both sides to a base key and pick the best variant. Pure
// functions, safe on any thread.
namespace vesmira {

// One folder listing, indexed. Both maps are ordered, so that the same
// listing always gives the same choice.
struct ThumbnailListing
{
    // Base key (the lower-case base title) -> the file names sharing it,
    // ".png" included and in page order, as they must be requested.
    QMap<QString, QStringList> byKey;
    // Bare key (the base key without any bracketed tag) -> the base keys
    // that reduce to it, in key order.
    QMap<QString, QStringList> keysByBare;

    bool isEmpty() const { return byKey.isEmpty(); }
    void add(const QString& key, const QString& fileName);
};

// The name without ".png", "_" read as a blank, bracketed tags removed, and
// up to six trailing region, revision or version tags cut off.
QString thumbnailBaseTitle(const QString& name);

// A base key without any parenthesised or bracketed tag, blanks collapsed:
// "sonic the hedgehog (usa, europe) (en)" -> "sonic the hedgehog".
QString thumbnailBareKey(const QString& key);

// The index of every ".png" link of an HTML folder listing. A link's target
// is read whole within the quote that encloses it (names hold the other
// quote, "Bram Stoker's Dracula"), percent-encoded or not. Links whose last
// segment starts with "." or decodes to something holding a path separator
// are left out: a name from the server must stay one file name in its folder.
ThumbnailListing parseThumbnailListing(const QByteArray& page);

// The file name of the listing that fits the game best. The ROM file's own
// name (without its last extension, spelled as the server spells names) when
// the listing holds it. Else the title (or, when empty, the ROM file's name)
// spelled the same way, then its key: an exact key first; else the names
// whose key differs from the game's only in bracketed tags. A name that goes
// on with anything else (a number, a subtitle, another word) is another game
// and never taken. Among the names taken, the best by bestThumbnailName();
// a pre-release image only when no release image of the game is listed.
// Empty when none fits.
QString chooseThumbnailName(const QString& title, const QString& romPath, const ThumbnailListing& listing);

// Preference of one variant: US, world and European releases first, bad or
// hacked dumps and dated re-releases last, and pre-release images (a beta,
// prototype, demo or sample) below every release image.
int scoreThumbnailName(const QString& name);

// The highest-scoring name; of several, the shortest, then the first in
// character order, so that the order of the listing never decides. Empty for
// an empty list.
QString bestThumbnailName(const QStringList& names);

} // namespace vesmira
