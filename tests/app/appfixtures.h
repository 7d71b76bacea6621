#pragma once

#include "app/librarycontroller.h"
#include "app/settingskeys.h"
#include "foundation/appidentity.h"
#include "foundation/paths.h"
#include "library/gamelibrary.h"
#include "library/gamerecord.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSqlDatabase>
#include <QString>
#include <QThread>
#include <QVariantMap>

namespace vesmira::test {

// Lets a test build a second controller after the first without the
// "duplicate connection" warning.
inline void forgetConnection()
{
    QSqlDatabase::removeDatabase(QStringLiteral("vesmira"));
}

// Forgets the previous controller's database, files and settings, so that
// every test function starts like a first run. Call with no controller alive.
inline void resetUserState()
{
    forgetConnection();
    QDir(paths::userDataDir()).removeRecursively();
    QSettings store(appidentity::organization(), appidentity::application());
    store.clear();
    store.sync();
}

// Returns once the scan thread has run everything asked of it so far (a call
// queued behind it has run); what it sent back still waits among the
// controller's posted events.
inline void runScanThreadQueue(LibraryController& controller)
{
    QThread* scanThread = controller.findChild<QThread*>();
    if (!scanThread)
        qFatal("the controller has no scan thread");
    auto* probe = new QObject;
    probe->moveToThread(scanThread);
    QMetaObject::invokeMethod(
        probe, [probe] { delete probe; }, Qt::BlockingQueuedConnection);
}

// Lets the games read on the scan thread at start reach the list.
inline void waitForStartRead(LibraryController& controller)
{
    runScanThreadQueue(controller);
    QCoreApplication::sendPostedEvents(&controller, QEvent::MetaCall);
}

inline void storeSetting(const QString& key, const QVariant& value)
{
    QSettings store(appidentity::organization(), appidentity::application());
    store.setValue(key, value);
    store.sync();
}

inline QVariant storedSetting(const QString& key)
{
    return QSettings(appidentity::organization(), appidentity::application()).value(key);
}

// A file of any bytes; the extension alone makes it a game.
inline QString makeFile(const QString& path, const QByteArray& bytes = QByteArray("rom"))
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

inline GameRecord gameRecord(const QString& path, const QString& system, const QString& coreId)
{
    GameRecord game;
    game.path = path;
    game.title = QFileInfo(path).completeBaseName();
    game.system = system;
    game.coreId = coreId;
    return game;
}

// Writes games straight into the database file, as an earlier run would have
// left them; favourite, played flag and details through their own setters.
inline void seedDatabase(const QList<GameRecord>& games)
{
    QDir().mkpath(paths::userDataDir());
    {
        GameLibrary library;
        library.open(paths::libraryDbPath(), QStringLiteral("seed"));
        library.beginTransaction();
        for (const GameRecord& game : games) {
            library.upsertGame(game);
            if (game.favorite)
                library.setFavorite(game.path, true);
            if (game.lastPlayed.isValid())
                library.markPlayed(game.path);
            if (!game.year.isEmpty()) {
                GameMetadata details;
                details.path = game.path;
                details.year = game.year;
                details.genre = game.genre;
                details.developer = game.developer;
                details.publisher = game.publisher;
                library.setMetadata(details);
            }
        }
        library.commitTransaction();
        library.close();
    }
}

inline QVariantMap rowWithId(const QVariantList& rows, const QString& id)
{
    for (const QVariant& row : rows) {
        if (row.toMap().value("id").toString() == id)
            return row.toMap();
    }
    return {};
}

// The list row of the game at path, empty when the list does not show it.
inline QVariantMap modelRow(LibraryController& controller, const QString& path)
{
    for (int row = 0; row < controller.games()->count(); ++row) {
        const QVariantMap game = controller.games()->gameAt(row);
        if (game.value("path").toString() == path)
            return game;
    }
    return {};
}

} // namespace vesmira::test
