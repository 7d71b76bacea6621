#pragma once

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

// Reading the metadata database files: clrmamepro-style DAT text, one kind of
// metadata of one system per file, into a per-system index keyed by title
// and by CRC. Pure functions; safe on any thread.
namespace vesmira {

// One game's metadata as the database files give it.
struct DatInfo
{
    QString title;
    QString year;
    QString genre;
    QString developer;
    QString publisher;
    QString franchise;
    QString players;
    QString rating;

    bool isEmpty() const;
};

// One database's metadata, built up kind by kind. Every record has at least
// one non-empty field. The title index is ordered, so that a choice among
// several records never depends on the order a hash happens to take.
struct DatIndex
{
    QMap<QString, DatInfo> byTitle; // normalizeTitleKey() -> info
    QHash<QString, DatInfo> byCrc;  // eight upper-case hex digits -> info
    // nearTitleKey() -> the title keys that reduce to it, in key order.
    QMap<QString, QStringList> titleKeysByNearKey;
};

// The game blocks of a DAT text, and what was skipped as broken.
struct DatBlocks
{
    QStringList bodies;            // text between each block's parentheses, in file order
    int skipped = 0;               // broken blocks left out
    qsizetype firstSkippedAt = -1; // offset of the first broken block's word "game"
};

// What parsing one file gave.
struct DatParseResult
{
    int entries = 0;
    int skipped = 0;
    bool clean() const { return skipped == 0; }
};

// The seven kinds in download order: "releaseyear", "genre", "developer",
// "publisher", "franchise", "maxusers", "esrb".
const QStringList& metadataKinds();

// The entry each kind is read from: "maxusers" -> "users", "esrb" ->
// "esrb_rating", any other kind unchanged.
QString datKeyForKind(const QString& kind);

// The game blocks of a DAT text. A block broken by an unbalanced
// parenthesis or a quote left open at the end of its line is left out, and
// the split resumes at the next line that starts a game block: one bad entry
// costs that entry, not every entry after it. An unfinished last block is
// left out too.
DatBlocks splitGameBlocks(const QString& text);

// The double-quoted value of the first entry with this key anywhere in the
// body (nested groups included), or "".
QString datQuotedField(const QString& body, const QString& key);

// The quoted value, else the bare value, of the first entry with this key.
QString datField(const QString& body, const QString& key);

// Adds the games of one file of the given kind to the index. Broken blocks
// are logged with source (the file), the line of the first and their count.
DatParseResult parseDat(DatIndex& index, const QByteArray& bytes, const QString& kind,
                        const QString& source = {});

// The library's title clean-up, in lower case, keeping only a-z and 0-9.
QString normalizeTitleKey(const QString& title);

// The title key without version marks written outside brackets ("Pac-Man
// v1.1", "Zaxxon Rev A"): a title that differs from another only in those
// is the same game.
QString nearTitleKey(const QString& title);

} // namespace vesmira
