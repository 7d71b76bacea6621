#include "library/gamelibrary.h"

#include "foundation/memoryrelease.h"
#include "library/parallelparts.h"
#include "library/writefailure.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlRecord>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <numeric>

namespace vesmira {

namespace {

// Last-played times are stored as UTC ISO text to the second ("...Z").
QVariant timeValue(const QDateTime& time)
{
    return time.isValid() ? QVariant(time.toUTC().toString(Qt::ISODate)) : QVariant(QString());
}

// SQLite's primary result codes of interest (the driver reports them as
// its native error code; extended codes carry them in the low byte).
constexpr int sqliteIoError = 10;
constexpr int sqliteCorrupt = 11;
constexpr int sqliteFull = 13;
constexpr int sqliteNotADatabase = 26;

// A writer waits this long for another before giving up.
constexpr int busyTimeoutMs = 5000;
// Below this many games the table is read on one thread.
constexpr qsizetype minGamesPerReadPart = 20000;

// The errno behind the connection's last failed system call.

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.isOpen() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

QString columnText(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, column)) : QString();
}

// A null text binds as SQL NULL; SQLite turns the UTF-16 into the file's
// UTF-8 itself. The text must outlive the statement's step.
void bindText(sqlite3_stmt* statement, int index, const QString& text)
{
    if (text.isNull())
        sqlite3_bind_null(statement, index);
    else
        sqlite3_bind_text16(statement, index, text.utf16(), int(text.size() * sizeof(char16_t)),
                            SQLITE_STATIC);
}

// A column whose value often repeats from row to row: an unchanged value is
// shared with the row before instead of decoded again.
class RepeatedText
{
public:
    RepeatedText(sqlite3_stmt* statement, int column) : m_statement(statement), m_column(column) {}
    QString read()
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, m_column));
        if (!text)
            return {};
        const QByteArrayView bytes(text, sqlite3_column_bytes(m_statement, m_column));
        if (!m_text.isNull() && bytes == m_bytes)
            return m_text;
        m_bytes = bytes.toByteArray();
        m_text = QString::fromUtf8(bytes);
        return m_text;
    }

private:
    sqlite3_stmt* m_statement;
    int m_column;
    QByteArray m_bytes;
    QString m_text;
};

// SQLite's NOCASE order: ASCII letters without regard to case, everything
// else by code point (UTF-16 units are shifted so surrogates sort above the
// rest of the basic plane, as their code points do).
int compareNoCase(const QString& a, const QString& b)
{
    const auto key = [](char16_t c) -> int {
        if (c >= u'A' && c <= u'Z')
            return c + (u'a' - u'A');
        if (c >= 0xD800 && c < 0xE000)
            return c + 0x2000;
        return c >= 0xE000 ? c - 0x800 : c;
    };
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int ka = key(a.at(i).unicode());
        const int kb = key(b.at(i).unicode());
        if (ka != kb)
            return ka - kb;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

int systemErrno(const QSqlDatabase& db)
{
    sqlite3* connection = sqliteHandle(db);
    return connection ? sqlite3_system_errno(connection) : 0;
}

qint64 singleInteger(sqlite3* db, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    qint64 value = 0;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

// Appends the games with rowids in (from, to] to games; false when the
// statement failed (games then holds what was read before).
bool readGames(sqlite3* db, qint64 from, qint64 to, QList<GameRecord>& games)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT id, path, title, system, core_id, cover_path, year, genre, developer, "
                           "publisher, franchise, players, rating, crc, last_played, favorite FROM games "
                           "WHERE rowid > ?1 AND rowid <= ?2",
                           -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return false;
    }
    sqlite3_bind_int64(statement, 1, from);
    sqlite3_bind_int64(statement, 2, to);
    // Games of one folder and system follow each other: their repeated
    // texts are read once and shared.
    RepeatedText system(statement, 3), coreId(statement, 4), year(statement, 6), genre(statement, 7);
    int step;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        GameRecord game;
        game.id = sqlite3_column_int64(statement, 0);
        game.path = columnText(statement, 1);
        game.title = columnText(statement, 2);
        game.system = system.read();
        game.coreId = coreId.read();
        game.coverPath = columnText(statement, 5);
        game.year = year.read();
        game.genre = genre.read();
        game.developer = columnText(statement, 8);
        game.publisher = columnText(statement, 9);
        game.franchise = columnText(statement, 10);
        game.players = columnText(statement, 11);
        game.rating = columnText(statement, 12);
        game.crc = columnText(statement, 13);
        if (sqlite3_column_type(statement, 14) != SQLITE_NULL)
            game.lastPlayed = QDateTime::fromString(columnText(statement, 14), Qt::ISODate);
        game.favorite = sqlite3_column_int64(statement, 15) != 0;
        games.append(std::move(game));
    }
    sqlite3_finalize(statement);
    return step == SQLITE_DONE;
}

// The journal files SQLite keeps beside a database in write-ahead mode.
const char* const journalSuffixes[] = {"-wal", "-shm", "-journal"};

// Migration: metadata columns added after the first release, in this order.
const char* const metadataColumns[] = {"year",      "genre",   "developer", "publisher",
                                       "franchise", "players", "rating",    "crc"};

} // namespace

GameLibrary::GameLibrary() = default;

GameLibrary::~GameLibrary() = default;

bool GameLibrary::open(const QString& dbPath, const QString& connectionName)
{
    close();
    m_failure = Failure::None;
    m_error.clear();
    m_name = connectionName;
    // The main connection stays registered when closed; opening it again
    // takes it up instead of registering the name twice.
    m_db = connectionName == GameLibrary::mainConnectionName() && QSqlDatabase::contains(connectionName)
               ? QSqlDatabase::database(connectionName, false)
               : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    m_db.setDatabaseName(dbPath);
    if (!m_db.open())
        return failed(m_db.lastError());

    exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(busyTimeoutMs));
    exec(QStringLiteral("CREATE TABLE IF NOT EXISTS games (id INTEGER PRIMARY KEY,path TEXT UNIQUE NOT NULL,"
                        "title TEXT,system TEXT,core_id TEXT,cover_path TEXT,last_played TEXT,"
                        "favorite INTEGER DEFAULT 0)"));
    exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS folders (id INTEGER PRIMARY KEY,path TEXT UNIQUE NOT NULL)"));

    QStringList columns;
    QSqlQuery info(m_db);
    if (info.exec(QStringLiteral("PRAGMA table_info(games)"))) {
        while (info.next())
            columns << info.value(1).toString();
    }
    info.finish();
    for (const char* column : metadataColumns) {
        const QString name = QLatin1String(column);
        if (!columns.contains(name, Qt::CaseSensitive))
            exec(QStringLiteral("ALTER TABLE games ADD COLUMN %1 TEXT").arg(name));
    }
    return true;
}

void GameLibrary::close()
{
    const QString name = m_name;
    m_upsert.reset();
    if (m_db.isOpen())
        m_db.close();
    m_db = QSqlDatabase();
    if (!name.isEmpty() && name != GameLibrary::mainConnectionName())
        QSqlDatabase::removeDatabase(name);
    m_name.clear();
}

QSqlQuery GameLibrary::prepared(const QString& sql) const
{
    QSqlQuery query(m_db);
    query.prepare(sql);
    return query;
}

bool GameLibrary::exec(const QString& sql)
{
    QSqlQuery query(m_db);
    return query.exec(sql) || failed(query.lastError());
}

bool GameLibrary::run(QSqlQuery& query)
{
    return query.exec() || failed(query.lastError());
}

bool GameLibrary::failedWith(sqlite3* db)
{
    return failed(sqlite3_extended_errcode(db) & 0xff, QString::fromUtf8(sqlite3_errmsg(db)));
}

bool GameLibrary::failed(const QSqlError& error)
{
    return failed(error.nativeErrorCode().toInt() & 0xff,
                  error.databaseText().isEmpty() ? error.text() : error.databaseText());
}

bool GameLibrary::failed(int code, const QString& text)
{
    m_failure = code == sqliteCorrupt || code == sqliteNotADatabase ? Failure::Damaged
                : code == sqliteFull                                ? Failure::DiskFull
                                                                    : Failure::Other;
    // A write refused for want of room shows as a plain I/O error when the
    // system says "file too large" or "quota exceeded"; its errno tells.
    const int err = systemErrno(m_db);
    if (code == sqliteIoError && meansDiskFull(err))
        m_failure = Failure::DiskFull;
    m_error = text;
    return false;
}

bool GameLibrary::checkIntegrity()
{
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("PRAGMA quick_check")))
        return failed(query.lastError());
    QStringList findings;
    while (query.next())
        findings << query.value(0).toString();
    if (findings == QStringList(QStringLiteral("ok")))
        return true;
    m_failure = Failure::Damaged;
    m_error = findings.join(QLatin1Char(' ')).left(500);
    return false;
}

QString GameLibrary::setAside(const QString& dbPath, QString* error)
{
    const QFileInfo file(dbPath);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString aside;
    for (int n = 1; aside.isEmpty() || QFileInfo::exists(aside); ++n) {
        aside = QStringLiteral("%1/%2-damaged-%3%4.%5")
                    .arg(file.absolutePath(), file.completeBaseName(), stamp,
                         n == 1 ? QString() : QStringLiteral("-%1").arg(n), file.suffix());
    }
    QFile main(dbPath);
    if (!main.rename(aside)) {
        if (error)
            *error = main.errorString();
        return {};
    }
    // A journal belongs to the file it was written for: it goes along, so
    // the new file does not take it up.
    for (const char* suffix : journalSuffixes) {
        const QString journal = dbPath + QLatin1String(suffix);
        if (QFileInfo::exists(journal) && !QFile::rename(journal, aside + QLatin1String(suffix)))
            QFile::remove(journal);
    }
    return aside;
}

GameLibrary::Columns GameLibrary::columnsOf(const QSqlQuery& query)
{
    const QSqlRecord row = query.record();
    const auto at = [&](const char* name) { return row.indexOf(QLatin1String(name)); };
    return {at("id"),     at("path"),  at("title"),       at("system"),    at("core_id"),   at("cover_path"),
            at("year"),   at("genre"), at("developer"),   at("publisher"), at("franchise"), at("players"),
            at("rating"), at("crc"),   at("last_played"), at("favorite")};
}

// Columns are read by name (through their looked-up positions), so their
// order in an old or migrated file does not matter; NULL reads as "".
GameRecord GameLibrary::fromQuery(const QSqlQuery& query, const Columns& c)
{
    const auto text = [&](int column) { return column < 0 ? QString() : query.value(column).toString(); };
    GameRecord game;
    game.id = query.value(c.id).toLongLong();
    game.path = text(c.path);
    game.title = text(c.title);
    game.system = text(c.system);
    game.coreId = text(c.coreId);
    game.coverPath = text(c.coverPath);
    game.year = text(c.year);
    game.genre = text(c.genre);
    game.developer = text(c.developer);
    game.publisher = text(c.publisher);
    game.franchise = text(c.franchise);
    game.players = text(c.players);
    game.rating = text(c.rating);
    game.crc = text(c.crc);
    const QString played = text(c.lastPlayed);
    if (!played.isEmpty())
        game.lastPlayed = QDateTime::fromString(played, Qt::ISODate);
    game.favorite = c.favorite >= 0 && query.value(c.favorite).toInt() != 0;
    return game;
}

QList<GameRecord> GameLibrary::allGames(Order order) const
{
    // Straight through SQLite: Qt's layer turns every column of every row
    // into a variant first, which costs several times the reading itself on
    // a large library. A large table is read in parts by rowid, each on a
    // read-only connection of its own on a thread of its own.
    sqlite3* db = sqliteHandle(m_db);
    if (!db)
        return {};
    const qint64 lastRowid = singleInteger(db, "SELECT max(rowid) FROM games");
    // Other connections would not see what an open transaction of this one
    // has written.
    const int parts = sqlite3_get_autocommit(db) ? partsFor(lastRowid, minGamesPerReadPart) : 1;
    std::vector<QList<GameRecord>> read(parts);
    std::vector<bool> complete(parts, false);
    const QByteArray file = sqlite3_db_filename(db, "main");
    runInParts(parts, [&](int part) {
        // Rowids run from 1; the first part also takes any below.
        const qint64 from =
            part == 0 ? std::numeric_limits<qint64>::min() : partRange(lastRowid, parts, part).first;
        const qint64 to =
            part == parts - 1 ? std::numeric_limits<qint64>::max() : partRange(lastRowid, parts, part).second;
        if (part == 0) {
            complete[part] = readGames(db, from, to, read[part]);
            return;
        }
        sqlite3* connection = nullptr;
        if (sqlite3_open_v2(file.constData(), &connection, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                            nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(connection, busyTimeoutMs);
            complete[part] = readGames(connection, from, to, read[part]);
        }
        sqlite3_close(connection);
    });
    if (std::find(complete.begin(), complete.end(), false) != complete.end())
        return {};
    QList<GameRecord> games = std::move(read.front());
    for (int part = 1; part < parts; ++part)
        games.append(std::move(read[part]));
    if (parts > 1) {
        read.clear();
        releaseFreedMemory(); // what the helper threads read into
    }
    if (order == Order::Title) {
        // Sorting positions moves four bytes per step instead of a record.
        QList<int> byTitle(games.size());
        std::iota(byTitle.begin(), byTitle.end(), 0);
        std::stable_sort(byTitle.begin(), byTitle.end(), [&](int a, int b) {
            return compareNoCase(games.at(a).title, games.at(b).title) < 0;
        });
        QList<GameRecord> sorted;
        sorted.reserve(games.size());
        for (int i : std::as_const(byTitle))
            sorted.append(std::move(games[i]));
        games = std::move(sorted);
    }
    return games;
}

bool GameLibrary::hasGames() const
{
    QSqlQuery query(m_db);
    return query.exec(QStringLiteral("SELECT 1 FROM games LIMIT 1")) && query.next();
}

GameRecord GameLibrary::gameByPath(const QString& path) const
{
    QSqlQuery query = prepared(QStringLiteral("SELECT * FROM games WHERE path = :path"));
    query.bindValue(QStringLiteral(":path"), path);
    if (!query.exec() || !query.next())
        return {};
    return fromQuery(query, columnsOf(query));
}

QStringList GameLibrary::folders() const
{
    QStringList result;
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral("SELECT path FROM folders ORDER BY path")))
        return result;
    while (query.next())
        result << query.value(0).toString();
    return result;
}

bool GameLibrary::addFolder(const QString& folder)
{
    QSqlQuery query = prepared(QStringLiteral("INSERT OR IGNORE INTO folders(path) VALUES(:path)"));
    query.bindValue(QStringLiteral(":path"), QFileInfo(folder).absoluteFilePath());
    return run(query);
}

bool GameLibrary::removeFolder(const QString& folder)
{
    QSqlQuery query = prepared(QStringLiteral("DELETE FROM folders WHERE path = :path"));
    query.bindValue(QStringLiteral(":path"), folder);
    return run(query);
}

bool GameLibrary::upsertGame(const GameRecord& game)
{
    // Prepared once per connection and bound straight through SQLite: a
    // scan runs it for every new or changed file.
    // The scanner's title replaces the stored one, except a title the
    // metadata service wrote: such a row carries the CRC that came with it,
    // and the service never asks again once the details are filled in.
    sqlite3* db = sqliteHandle(m_db);
    if (!db)
        return failed(m_db.lastError());
    if (!m_upsert) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(
                db,
                "INSERT INTO games(path, title, system, core_id, cover_path, year, genre, "
                "last_played, favorite) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) "
                "ON CONFLICT(path) DO UPDATE SET "
                "title=CASE WHEN length(games.crc) > 0 THEN games.title ELSE excluded.title END, "
                "system=excluded.system, core_id=excluded.core_id, "
                "cover_path=CASE WHEN length(excluded.cover_path) > 0 THEN excluded.cover_path "
                "ELSE games.cover_path END, "
                "year=CASE WHEN length(excluded.year) > 0 THEN excluded.year ELSE games.year END, "
                "genre=CASE WHEN length(excluded.genre) > 0 THEN excluded.genre ELSE games.genre END",
                -1, &statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(statement);
            return failedWith(db);
        }
        m_upsert.reset(statement, sqlite3_finalize);
    }
    sqlite3_stmt* statement = m_upsert.get();
    const QString played =
        game.lastPlayed.isValid() ? game.lastPlayed.toUTC().toString(Qt::ISODate) : QString();
    bindText(statement, 1, game.path);
    bindText(statement, 2, game.title);
    bindText(statement, 3, game.system);
    bindText(statement, 4, game.coreId);
    bindText(statement, 5, game.coverPath);
    bindText(statement, 6, game.year);
    bindText(statement, 7, game.genre);
    bindText(statement, 8, played);
    sqlite3_bind_int(statement, 9, game.favorite ? 1 : 0);
    const bool ok = sqlite3_step(statement) == SQLITE_DONE || failedWith(db);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return ok;
}

bool GameLibrary::removeGame(const QString& path)
{
    QSqlQuery query = prepared(QStringLiteral("DELETE FROM games WHERE path = :path"));
    query.bindValue(QStringLiteral(":path"), path);
    return run(query);
}

bool GameLibrary::markPlayed(const QString& path)
{
    QSqlQuery query = prepared(QStringLiteral("UPDATE games SET last_played = :played WHERE path = :path"));
    query.bindValue(QStringLiteral(":played"), timeValue(QDateTime::currentDateTimeUtc()));
    query.bindValue(QStringLiteral(":path"), path);
    return run(query);
}

bool GameLibrary::setFavorite(const QString& path, bool favorite)
{
    QSqlQuery query = prepared(QStringLiteral("UPDATE games SET favorite = :fav WHERE path = :path"));
    query.bindValue(QStringLiteral(":fav"), favorite ? 1 : 0);
    query.bindValue(QStringLiteral(":path"), path);
    return run(query);
}

bool GameLibrary::setCoverPath(const QString& path, const QString& coverPath)
{
    QSqlQuery query = prepared(QStringLiteral("UPDATE games SET cover_path = :cover WHERE path = :path"));
    query.bindValue(QStringLiteral(":cover"), coverPath);
    query.bindValue(QStringLiteral(":path"), path);
    return run(query);
}

QList<QPair<QString, QString>> GameLibrary::coverPaths() const
{
    QList<QPair<QString, QString>> covers;
    sqlite3* db = sqliteHandle(m_db);
    sqlite3_stmt* statement = nullptr;
    if (!db ||
        sqlite3_prepare_v2(db, "SELECT path, cover_path FROM games", -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return covers;
    }
    while (sqlite3_step(statement) == SQLITE_ROW)
        covers.append({columnText(statement, 0), columnText(statement, 1)});
    sqlite3_finalize(statement);
    return covers;
}

bool GameLibrary::setCoverPaths(const QList<QPair<QString, QString>>& covers)
{
    if (covers.isEmpty())
        return true;
    if (!beginTransaction())
        return false;
    QSqlQuery query = prepared(QStringLiteral("UPDATE games SET cover_path = :cover WHERE path = :path"));
    for (const auto& [path, cover] : covers) {
        query.bindValue(QStringLiteral(":cover"), cover);
        query.bindValue(QStringLiteral(":path"), path);
        if (!run(query)) {
            query.finish();
            rollbackTransaction();
            return false;
        }
    }
    query.finish();
    if (commitTransaction())
        return true;
    rollbackTransaction();
    return false;
}

bool GameLibrary::setMetadata(const GameMetadata& metadata)
{
    QSqlQuery query = prepared(
        QStringLiteral("UPDATE games SET title=CASE WHEN length(:title) > 0 THEN :title ELSE title END, "
                       "year=CASE WHEN length(:year) > 0 THEN :year ELSE year END, "
                       "genre=CASE WHEN length(:genre) > 0 THEN :genre ELSE genre END, "
                       "developer=CASE WHEN length(:developer) > 0 THEN :developer ELSE developer END, "
                       "publisher=CASE WHEN length(:publisher) > 0 THEN :publisher ELSE publisher END, "
                       "franchise=CASE WHEN length(:franchise) > 0 THEN :franchise ELSE franchise END, "
                       "players=CASE WHEN length(:players) > 0 THEN :players ELSE players END, "
                       "rating=CASE WHEN length(:rating) > 0 THEN :rating ELSE rating END, "
                       "crc=CASE WHEN length(:crc) > 0 THEN :crc ELSE crc END WHERE path = :path"));
    query.bindValue(QStringLiteral(":title"), metadata.title);
    query.bindValue(QStringLiteral(":year"), metadata.year);
    query.bindValue(QStringLiteral(":genre"), metadata.genre);
    query.bindValue(QStringLiteral(":developer"), metadata.developer);
    query.bindValue(QStringLiteral(":publisher"), metadata.publisher);
    query.bindValue(QStringLiteral(":franchise"), metadata.franchise);
    query.bindValue(QStringLiteral(":players"), metadata.players);
    query.bindValue(QStringLiteral(":rating"), metadata.rating);
    query.bindValue(QStringLiteral(":crc"), metadata.crc);
    query.bindValue(QStringLiteral(":path"), metadata.path);
    return run(query);
}

bool GameLibrary::removeMissingFiles()
{
    QStringList vanished;
    {
        QSqlQuery query(m_db);
        query.setForwardOnly(true);
        if (query.exec(QStringLiteral("SELECT path FROM games"))) {
            while (query.next()) {
                const QString path = query.value(0).toString();
                if (!QFileInfo::exists(path))
                    vanished << path;
            }
        }
    }
    if (vanished.isEmpty())
        return true;
    // A whole folder may be gone: one commit for all its rows.
    const bool batched = beginTransaction();
    QSqlQuery remove = prepared(QStringLiteral("DELETE FROM games WHERE path = :path"));
    for (const QString& path : vanished) {
        remove.bindValue(QStringLiteral(":path"), path);
        remove.exec();
    }
    remove.finish();
    if (batched)
        commitTransaction();
    return true;
}

bool GameLibrary::removeGames(const QStringList& paths)
{
    if (paths.isEmpty())
        return true;
    const bool batched = beginTransaction();
    QSqlQuery remove = prepared(QStringLiteral("DELETE FROM games WHERE path = :path"));
    bool ok = true;
    for (const QString& path : paths) {
        remove.bindValue(QStringLiteral(":path"), path);
        ok = run(remove) && ok;
    }
    remove.finish();
    if (batched && !commitTransaction()) {
        rollbackTransaction();
        return false;
    }
    return ok;
}

QHash<QString, GameLibrary::StoredGame> GameLibrary::storedGames(const QString& folder) const
{
    QHash<QString, StoredGame> games;
    sqlite3* db = sqliteHandle(m_db);
    sqlite3_stmt* statement = nullptr;
    // Paths below the folder sort between "folder/" and "folder0" ('0'
    // follows '/'), a range the path index finds at once.
    if (!db ||
        sqlite3_prepare_v2(db,
                           "SELECT path, title, system, core_id, cover_path, length(crc) > 0 FROM games "
                           "WHERE path >= ?1 AND path < ?2",
                           -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return games;
    }
    const QByteArray from = (folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')).toUtf8();
    QByteArray to = from;
    to.back() = '/' + 1;
    sqlite3_bind_text(statement, 1, from.constData(), int(from.size()), SQLITE_STATIC);
    sqlite3_bind_text(statement, 2, to.constData(), int(to.size()), SQLITE_STATIC);
    RepeatedText system(statement, 2), coreId(statement, 3);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        games.insert(columnText(statement, 0),
                     {columnText(statement, 1), system.read(), coreId.read(), columnText(statement, 4),
                      sqlite3_column_int(statement, 5) != 0});
    }
    sqlite3_finalize(statement);
    return games;
}

QStringList GameLibrary::allPaths() const
{
    QStringList paths;
    sqlite3* db = sqliteHandle(m_db);
    sqlite3_stmt* statement = nullptr;
    if (!db || sqlite3_prepare_v2(db, "SELECT path FROM games", -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return paths;
    }
    while (sqlite3_step(statement) == SQLITE_ROW)
        paths.append(columnText(statement, 0));
    sqlite3_finalize(statement);
    return paths;
}

bool GameLibrary::beginTransaction()
{
    // IMMEDIATE takes the write lock up front, so waiting for another writer
    // happens here under the busy time-out rather than failing mid-batch.
    return exec(QStringLiteral("BEGIN IMMEDIATE"));
}

bool GameLibrary::commitTransaction()
{
    return exec(QStringLiteral("COMMIT"));
}

void GameLibrary::setSyncEachCommit(bool sync)
{
    // In write-ahead mode NORMAL syncs at checkpoints only; FULL at commits.
    exec(sync ? QStringLiteral("PRAGMA synchronous = FULL") : QStringLiteral("PRAGMA synchronous = NORMAL"));
}

void GameLibrary::rollbackTransaction()
{
    QSqlQuery query(m_db);
    query.exec(QStringLiteral("ROLLBACK"));
}

} // namespace vesmira
