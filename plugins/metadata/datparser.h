#pragma once

#include <QByteArray>
#include <QHash>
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

// A system's metadata, built up kind by kind. Every record has at least one
// non-empty field.
struct DatIndex
{
    QHash<QString, DatInfo> byTitle; // normalizeTitleKey() -> info
    QHash<QString, DatInfo> byCrc;   // eight upper-case hex digits -> info
};

// The seven kinds in download order: "releaseyear", "genre", "developer",
// "publisher", "franchise", "maxusers", "esrb".
const QStringList& metadataKinds();

// The entry each kind is read from: "maxusers" -> "users", "esrb" ->
// "esrb_rating", any other kind unchanged.
QString datKeyForKind(const QString& kind);

// Bodies of the game blocks (text between the block's parentheses), in file
// order; an unfinished last block is dropped.
QStringList splitGameBlocks(const QString& text);

// The double-quoted value of the first entry with this key anywhere in the
// body (nested groups included), or "".
QString datQuotedField(const QString& body, const QString& key);

// The quoted value, else the bare value, of the first entry with this key.
QString datField(const QString& body, const QString& key);

// Adds the games of one file of the given kind to both hashes of the index.
void parseDat(DatIndex& index, const QByteArray& bytes, const QString& kind);

// The library's title clean-up, in lower case, keeping only a-z and 0-9.
QString normalizeTitleKey(const QString& title);

} // namespace vesmira
