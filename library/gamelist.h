#pragma once

#include "library/gamerecord.h"
#include "library/library_export.h"

#include <QCollatorSortKey>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <limits>

namespace vesmira {

// Every game of the library in memory, with what filtering and sorting them
// needs worked out once per load: each title's collation key and the order
// of all titles, each game's system as a small number and its last-played
// time as a number. Built on whatever thread read the games (a scan's end
// builds it on the scan thread) and handed over by value: copies share
// their data until one changes.
class VESMIRA_LIBRARY_EXPORT GameList
{
public:
    GameList() = default;
    explicit GameList(QList<GameRecord> games);

    qsizetype size() const { return m_games.size(); }
    bool isEmpty() const { return m_games.isEmpty(); }
    const GameRecord& at(qsizetype index) const { return m_games.at(index); }
    const QList<GameRecord>& records() const { return m_games; }
    // Index of the first game with this path, or -1.
    qsizetype indexOf(const QString& path) const { return m_indexByPath.value(path, -1); }

    // Indices of every game in title order, the default locale's collation
    // (the common alphabet order under the C locale, which has none; equal
    // titles by index). Worked out again here when a title changed since.
    const QList<int>& titleOrder();
    // Per game, whether its title contains text without regard to case or
    // to how an accented letter is spelled (one character, or a letter and
    // a combining mark). The titles are kept so folded end to end
    // in one block, so a search is one pass over contiguous memory. Given
    // `among`, only those games are asked about (the others read false
    // unless renamed): a longer search looks only at the games the shorter
    // one found.
    QList<bool> titlesContaining(const QString& text, const QList<int>* among = nullptr) const;
    // The form titles and searches are compared in: the same letter may be
    // one character or a letter and a combining mark (names of files written
    // on macOS are decomposed), which look alike and must find each other.
    static QString searchForm(const QString& text);
    // The distinct system ids as stored, and which of them a game has.
    const QStringList& systems() const { return m_systems; }
    int systemOf(qsizetype index) const { return m_systemOf.at(index); }
    // Last-played time in ms since the epoch; never played is below all.
    qint64 playedAt(qsizetype index) const { return m_playedAt.at(index); }
    static constexpr qint64 neverPlayed = std::numeric_limits<qint64>::min();

    // Changes to one game; each keeps the derived data in step.
    void setFavorite(qsizetype index, bool favorite);
    void setCoverPath(qsizetype index, const QString& coverPath);
    // Every non-empty field of the metadata replaces the game's.
    void applyMetadata(qsizetype index, const GameMetadata& metadata);
    void setLastPlayed(qsizetype index, const QDateTime& time);

private:
    void mergeParts(int parts);
    void foldTitles();
    auto byKey() const
    {
        return [this](int a, int b) { return m_titleKeys.at(a).compare(m_titleKeys.at(b)) < 0; };
    }

    QList<GameRecord> m_games;
    QList<QCollatorSortKey> m_titleKeys;
    // Every title in search form, each followed by a character no title or
    // search holds; m_foldedStart[i] is where title i begins. Titles changed
    // since are searched in m_foldedRenamed instead.
    QString m_foldedTitles;
    QList<qsizetype> m_foldedStart;
    QHash<qsizetype, QString> m_foldedRenamed;
    QList<int> m_titleOrder;
    bool m_titleOrderStale = false;
    QHash<QString, qsizetype> m_indexByPath;
    QStringList m_systems;
    QList<int> m_systemOf;
    QList<qint64> m_playedAt;
};

} // namespace vesmira

Q_DECLARE_METATYPE(vesmira::GameList)
