#pragma once

#include "library/gamerecord.h"
#include "library/library_export.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace vesmira {

// The game database: the games table and the folders the user scans. Each
// object owns one named connection and is used only on the thread that opened
// it; other threads open their own object under another connection name.
class VESMIRA_LIBRARY_EXPORT GameLibrary
{
public:
    // Why the last statement that failed did so, for the caller's message.
    enum class Failure { None, Damaged, DiskFull, Other };

    GameLibrary();
    ~GameLibrary();
    GameLibrary(const GameLibrary&) = default;
    GameLibrary& operator=(const GameLibrary&) = default;
    GameLibrary(GameLibrary&&) = default;
    GameLibrary& operator=(GameLibrary&&) = default;

    // The GUI thread's connection, kept registered across close() and open().
    static QString mainConnectionName() { return QStringLiteral("vesmira"); }
    // Opens (creating and migrating) the database file under connectionName.
    bool open(const QString& dbPath, const QString& connectionName);
    // Closes; every connection but the main "vesmira" one is also unregistered.
    void close();

    // Every game: by title without regard to ASCII case, or, cheaper, in
    // the order stored (for callers that sort on their own).
    enum class Order { Title, Stored };
    QList<GameRecord> allGames(Order order = Order::Title) const;
    // Whether any game is stored, without reading them.
    bool hasGames() const;
    GameRecord gameByPath(const QString& path) const;
    QStringList folders() const;
    bool addFolder(const QString& folder);
    bool removeFolder(const QString& folder);

    // Inserts a game or updates it by path. A known game keeps its favourite,
    // last-played time and metadata; empty cover, year and genre keep the
    // stored ones; a title set by the metadata service is kept.
    bool upsertGame(const GameRecord& game);
    bool removeGame(const QString& path);
    bool markPlayed(const QString& path);
    bool setFavorite(const QString& path, bool favorite);
    bool setCoverPath(const QString& path, const QString& coverPath);
    // Every game's path with its cover path (empty when it has none).
    QList<QPair<QString, QString>> coverPaths() const;
    // Many setCoverPath() calls (path, cover path) as one transaction with
    // one statement; false, with nothing written, when one fails.
    bool setCoverPaths(const QList<QPair<QString, QString>>& covers);
    // Writes every non-empty field of the metadata into the game's row.
    bool setMetadata(const GameMetadata& metadata);
    // Batches of the cover and metadata services, each in one transaction
    // with one prepared statement (gamelibrary_batch.cpp). A row that already
    // holds every value a record brings is not written; the records that
    // changed a row are appended to *written (not null). False, with nothing
    // of the batch kept, when it could not be written.
    bool writeCoverBatch(const QList<QPair<QString, QString>>& batch,
                         QList<QPair<QString, QString>>* written);
    bool writeMetadataBatch(const QList<GameMetadata>& batch, QList<GameMetadata>* written);
    // Drops every game whose file is gone; always true.
    bool removeMissingFiles();
    // Deletes the games of these paths in one transaction.
    bool removeGames(const QStringList& paths);

    // What a rescan compares each file it meets with: the stored values that
    // upsertGame() would overwrite, by path.
    struct StoredGame
    {
        QString title;
        QString system;
        QString coreId;
        QString coverPath;
        bool namedByMetadata = false; // the title came with metadata: kept
    };
    // The games stored at or below a folder (an absolute, clean path).
    QHash<QString, StoredGame> storedGames(const QString& folder) const;
    // Every game's path.
    QStringList allPaths() const;

    // Groups many writes into one transaction: one commit per batch instead of
    // one per statement. Waits for other writers up to the busy time-out.
    bool beginTransaction();
    bool commitTransaction();
    // Drops the open transaction's writes (after one of them failed).
    void rollbackTransaction();
    // For connections whose writes the files themselves can give again (a
    // scan, the cover look-up): commits are not synced to disk one by one.
    // The database stays sound; a power cut may lose the last of them,
    // which the next scan writes again.
    void setSyncEachCommit(bool sync);

    // Runs the file's own structure check. False, with lastFailure() Damaged,
    // when the file was cut short, overwritten or is no database at all.
    bool checkIntegrity();
    // The last failure of any statement on this connection, and its text.
    Failure lastFailure() const { return m_failure; }
    QString lastError() const { return m_error; }

    // Moves a damaged database file, with its journal files, aside under a
    // new name in its folder ("library-damaged-<time>.sqlite"), so a fresh
    // one can take its place. Returns the new name; empty, with the reason in
    // *error, when the file could not be moved. No connection may be open.
    static QString setAside(const QString& dbPath, QString* error);

private:
    struct Columns
    {
        int id, path, title, system, coreId, coverPath, year, genre, developer, publisher, franchise, players,
            rating, crc, lastPlayed, favorite;
    };
    static Columns columnsOf(const QSqlQuery& query);
    static GameRecord fromQuery(const QSqlQuery& query, const Columns& columns);
    bool exec(const QString& sql);
    QSqlQuery prepared(const QString& sql) const;
    // Runs sql once per record of a batch, bound by bind, in one
    // transaction; the indexes of the records that changed a row go to
    // *changed. Rolls the whole batch back on any failure.
    bool writeBatch(const QString& sql, qsizetype count,
                    const std::function<void(QSqlQuery&, qsizetype)>& bind, QList<qsizetype>* changed);
    // Runs a prepared statement, noting why it failed.
    bool run(QSqlQuery& query);
    bool failed(const QSqlError& error);
    bool failed(int sqliteCode, const QString& text);
    bool failedWith(sqlite3* db);

    QSqlDatabase m_db;
    QString m_name;
    // The upsert runs once per scanned file; preparing it once per connection
    // saves most of its cost.
    std::shared_ptr<sqlite3_stmt> m_upsert;
    Failure m_failure = Failure::None;
    QString m_error;
};

} // namespace vesmira
