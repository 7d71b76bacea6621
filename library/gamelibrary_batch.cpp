/*
 * Writes batches of cover paths and game metadata into existing rows of the games table. Both
 * public writers hand an UPDATE statement and a binding lambda to writeBatch(), which runs the
 * statement once per record inside a single transaction. It reports the indexes of rows that
 * changed, and the writers turn these back into records for the caller once the commit has
 * succeeded.
 */
#include "library/gamelibrary.h"

#include <QSqlQuery>
#include <QVariant>

namespace vesmira {

namespace {

// The metadata columns a record may fill, beside the record's field.
struct MetadataColumn
{
    const char* column;
    QString GameMetadata::*field;
};

// The names serve both as SQL columns and as placeholder names, so the statement and its bindings
// stay in step when an entry is added.
const MetadataColumn metadataColumns[] = {
    {"title", &GameMetadata::title},
    {"year", &GameMetadata::year},
    {"genre", &GameMetadata::genre},
    {"developer", &GameMetadata::developer},
    {"publisher", &GameMetadata::publisher},
    {"franchise", &GameMetadata::franchise},
    {"players", &GameMetadata::players},
    {"rating", &GameMetadata::rating},
    {"crc", &GameMetadata::crc},
};

// Every non-empty value replaces the stored one; the WHERE clause leaves a
// row alone when it already holds all of them, so an unchanged row costs a
// lookup, not a write.
QString metadataUpdate()
{
    QStringList sets, differs;
    for (const MetadataColumn& c : metadataColumns) {
        const QString column = QLatin1String(c.column);
        // For year this gives "year=CASE WHEN length(:year) > 0 THEN :year ELSE year END". A NULL
        // value also falls to ELSE, as length(NULL) is NULL.
        sets << QStringLiteral("%1=CASE WHEN length(:%1) > 0 THEN :%1 ELSE %1 END").arg(column);
        // IS NOT treats NULL as an ordinary value; with <> a column still NULL would never count
        // as different.
        differs << QStringLiteral("(length(:%1) > 0 AND %1 IS NOT :%1)").arg(column);
    }
    return QStringLiteral("UPDATE games SET %1 WHERE path = :path AND (%2)")
        .arg(sets.join(QStringLiteral(", ")), differs.join(QStringLiteral(" OR ")));
}

} // namespace

bool GameLibrary::writeBatch(const QString& sql, qsizetype count,
                             const std::function<void(QSqlQuery&, qsizetype)>& bind,
                             QList<qsizetype>* changed)
{
    if (count == 0)
        return true;
    if (!beginTransaction())
        return false;
    QSqlQuery query = prepared(sql);
    for (qsizetype i = 0; i < count; ++i) {
        bind(query, i);
        if (!query.exec()) {
            query.finish();
            exec(QStringLiteral("ROLLBACK"));
            return false;
        }
        // No row is affected when the path is unknown or the values already match: if only the
        // second of three records is such a case, changed receives 0 and 2.
        if (query.numRowsAffected() > 0)
            changed->append(i);
    }
    query.finish();
    // A failed COMMIT can leave the transaction open, hence the explicit rollback.
    if (!commitTransaction()) {
        exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    return true;
}

bool GameLibrary::writeCoverBatch(const QList<QPair<QString, QString>>& batch,
                                  QList<QPair<QString, QString>>* written)
{
    QList<qsizetype> changed;
    const auto bind = [&batch](QSqlQuery& query, qsizetype i) {
        query.bindValue(QStringLiteral(":cover"), batch.at(i).second);
        query.bindValue(QStringLiteral(":path"), batch.at(i).first);
    };
    if (!writeBatch(
            QStringLiteral(
                "UPDATE games SET cover_path = :cover WHERE path = :path AND cover_path IS NOT :cover"),
            batch.size(), bind, &changed))
        return false;
    // Reached only after the commit, so a failed batch leaves *written untouched.
    for (const qsizetype i : changed)
        written->append(batch.at(i));
    return true;
}

bool GameLibrary::writeMetadataBatch(const QList<GameMetadata>& batch, QList<GameMetadata>* written)
{
    QList<qsizetype> changed;
    const auto bind = [&batch](QSqlQuery& query, qsizetype i) {
        for (const MetadataColumn& c : metadataColumns)
            query.bindValue(QLatin1Char(':') + QLatin1String(c.column), batch.at(i).*(c.field));
        query.bindValue(QStringLiteral(":path"), batch.at(i).path);
    };
    if (!writeBatch(metadataUpdate(), batch.size(), bind, &changed))
        return false;
    for (const qsizetype i : changed)
        written->append(batch.at(i));
    return true;
}

} // namespace vesmira
