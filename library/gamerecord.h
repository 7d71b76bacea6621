#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

namespace vesmira {

// One game of the library, as stored in the games table. A default-constructed
// record (id 0, empty path) stands for "no game"; failed lookups return it.
struct GameRecord
{
    qint64 id = 0;
    QString path; // absolute file path; the game's key
    QString title;
    QString system;
    QString coreId;
    QString coverPath;
    QString year;
    QString genre;
    QString developer;
    QString publisher;
    QString franchise;
    QString players;
    QString rating;
    QString crc;
    QDateTime lastPlayed; // UTC; invalid when never played
    bool favorite = false;
};

// Details found for a game by the metadata service. An empty field carries no
// value and never overwrites a stored one.
struct GameMetadata
{
    QString path; // the key: the game's path
    QString title;
    QString year;
    QString genre;
    QString developer;
    QString publisher;
    QString franchise;
    QString players;
    QString rating;
    QString crc;
};

} // namespace vesmira

// Lists of tens of thousands of records grow by moving bytes, not by copying
// each record: every member is relocatable.
Q_DECLARE_TYPEINFO(vesmira::GameRecord, Q_RELOCATABLE_TYPE);

// Both travel by value in queued signals and variants (the metadata worker's
// results, the service interfaces).
Q_DECLARE_METATYPE(vesmira::GameRecord)
Q_DECLARE_METATYPE(vesmira::GameMetadata)
