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

// The records filed under one title key, one per way of writing the title's
// words: "Final Fantasy I, II" and "Final Fantasy III" share the key
// "finalfantasyiii" and are two games. titleWords() -> info, in words order.
using TitleRecords = QMap<QString, DatInfo>;

// One database's metadata, built up kind by kind. Every record has at least
// one non-empty field. The title index is ordered, so that a choice among
// several records never depends on the order a hash happens to take.
//
// Entries that land in one record (the same CRC, or the same title words)
// give it, of each kind, the value of the entry with the shortest name, then
// the first in character order; its title is the shortest of their titles,
// then the first in character order. So the record does not depend on the
// order of the entries in the files, nor on the order the files are read in.
struct DatIndex
{
    QMap<QString, TitleRecords> byTitle; // normalizeTitleKey() -> its records
    QHash<QString, DatInfo> byCrc;       // eight upper-case hex digits -> info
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

// The library's title clean-up in lower case, cut into its runs of a-z and
// 0-9, joined by one blank: "Dragon Warrior I & II" -> "dragon warrior i ii".
QString titleWords(const QString& title);

// The title's words without the blanks: "dragonwarrioriii".
QString normalizeTitleKey(const QString& title);

// The title's words without the version marks written outside brackets: a
// dotted version ("Pac-Man v1.1", "V1.0") or a separate revision word
// ("Zaxxon Rev A", "Rev 1"). A title that differs from another only in those
// is the same game; "Micro Machines V3" and "Custom Robo V2" are not.
QString nearTitleWords(const QString& title);

// nearTitleWords() without the blanks.
QString nearTitleKey(const QString& title);

} // namespace vesmira
