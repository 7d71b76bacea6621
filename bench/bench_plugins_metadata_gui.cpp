// What the GUI thread pays while the metadata service works through a
// library of 100,000 games: the longest time the thread could not turn its
// event loop and the total time it stood still for more than 100 ms, in
// three runs: a first start whose database files match every game, a
// restart after it (every game still lacks developer and publisher, so all
// are looked up again and find what they hold), and a start with neither
// database files nor a reachable server.
#include "foundation/appidentity.h"
#include "foundation/paths.h"
#include "library/gamelibrary.h"
#include "library/gamelistmodel.h"
#include "library/selectedgame.h"
#include "plugins/metadata/datparser.h"
#include "plugins/metadata/metadatacoordinator.h"
#include "plugins/metadata/metadataserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace vesmira;

namespace {

constexpr int gameCount = 100000;
constexpr qint64 tickMs = 5;
constexpr qint64 stallMs = 100;

struct SystemDatabase
{
    const char* system;
    const char* database;
};

const SystemDatabase systems[] = {
    {"nes", "Nintendo - Nintendo Entertainment System"},
    {"snes", "Nintendo - Super Nintendo Entertainment System"},
    {"genesis", "Sega - Mega Drive - Genesis"},
    {"gba", "Nintendo - Game Boy Advance"},
    {"n64", "Nintendo - Nintendo 64"},
};

QString crcOf(int i)
{
    return QStringLiteral("%1").arg(quint32(0x10000000 + i), 8, 16, QLatin1Char('0')).toUpper();
}

// Year and genre files naming every game by CRC; developer and publisher
// files are left out, so every game keeps lacking those.
void writeDatabaseFiles()
{
    for (int s = 0; s < int(std::size(systems)); ++s) {
        QByteArray years, genres;
        for (int i = s; i < gameCount; i += int(std::size(systems))) {
            const QByteArray head = "game (\n\tname \"Real Game " + QByteArray::number(i) + " (USA)\"\n";
            const QByteArray rom = "\trom ( crc " + crcOf(i).toLatin1() + " )\n)\n";
            years += head + "\treleaseyear \"" + QByteArray::number(1985 + i % 20) + "\"\n" + rom;
            genres += head + "\tgenre \"Genre " + QByteArray::number(i % 12) + "\"\n" + rom;
        }
        const QString database = QString::fromLatin1(systems[s].database);
        for (const auto& [kind, body] :
             {std::pair{QStringLiteral("releaseyear"), years}, std::pair{QStringLiteral("genre"), genres}}) {
            const QString path = metadata::datCachePath(kind, database);
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size())
                qFatal("cannot write %s", qPrintable(path));
        }
    }
}

void fillLibrary(GameLibrary& library)
{
    library.beginTransaction();
    for (int i = 0; i < gameCount; ++i) {
        GameRecord game;
        game.path =
            QStringLiteral("/roms/%1/Game %2 (USA).rom").arg(systems[i % std::size(systems)].system).arg(i);
        game.title = QStringLiteral("Game %1").arg(i);
        game.system = QString::fromLatin1(systems[i % std::size(systems)].system);
        game.coreId = game.system;
        library.upsertGame(game);
        // The CRC from an earlier run is kept; the files need not exist.
        library.setMetadata({game.path, {}, {}, {}, {}, {}, {}, {}, {}, crcOf(i)});
    }
    library.commitTransaction();
}

qint64 dataVersion()
{
    QSqlQuery query(QSqlDatabase::database(QStringLiteral("bench-observer")));
    return query.exec(QStringLiteral("PRAGMA data_version")) && query.next() ? query.value(0).toLongLong()
                                                                             : -1;
}

struct Figures
{
    qint64 longestStallMs = 0;
    qint64 frozenMs = 0;
    qint64 runMs = 0;
    bool written = false;
};

// One start of the service over the whole library, as the plug-in wires it.
Figures runOnce(GameLibrary& library)
{
    GameListModel model;
    model.refreshFrom(library);
    model.setFilter(QStringLiteral("all"), QString(), false, false, QStringLiteral("title"));
    SelectedGame selected;
    const QList<GameRecord> games = library.allGames();
    selected.load(games.at(gameCount / 2));
    const qint64 versionBefore = dataVersion();

    Figures figures;
    QElapsedTimer clock;
    MetadataCoordinator coordinator;
    QEventLoop loop;
    QObject::connect(&coordinator, &MetadataCoordinator::flushRequested, &loop,
                     [&] { coordinator.applyPending(&library, &model, &selected); });
    QObject::connect(&coordinator, &MetadataCoordinator::finished, &loop, [&] {
        figures.runMs = clock.elapsed();
        coordinator.applyPending(&library, &model, &selected);
        // Slices still queued run before the loop ends.
        QTimer::singleShot(500, &loop, &QEventLoop::quit);
    });
    QElapsedTimer sinceTick;
    QTimer probe;
    probe.setInterval(int(tickMs));
    QObject::connect(&probe, &QTimer::timeout, &loop, [&] {
        const qint64 gap = sinceTick.restart() - tickMs;
        figures.longestStallMs = std::max(figures.longestStallMs, gap);
        if (gap > stallMs)
            figures.frozenMs += gap;
    });
    clock.start();
    sinceTick.start();
    probe.start();
    QTimer::singleShot(0, &loop, [&] { coordinator.fetchMissingMetadata(games); });
    QTimer::singleShot(600000, &loop, [&] { qFatal("the metadata run did not finish in 10 minutes"); });
    loop.exec();
    figures.written = dataVersion() != versionBefore;
    return figures;
}

void report(const char* run, const Figures& figures)
{
    std::printf("metadata %s, 100000 games: longest GUI-thread stall: %lld ms (target: < 100)\n", run,
                figures.longestStallMs);
    std::printf("metadata %s, 100000 games: GUI thread frozen over 100 ms: %lld ms (target: 0)\n", run,
                figures.frozenMs);
    std::printf("metadata %s, 100000 games: run to its end: %lld ms (target: none; rows %s)\n", run,
                figures.runMs, figures.written ? "written" : "untouched");
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir scratch;
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, QFile::encodeName(scratch.filePath(QString::fromLatin1(variable))));
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(appidentity::application());
    QCoreApplication::setOrganizationName(appidentity::organization());
    // The parser's per-file lines and the failed downloads would drown the figures.
    qSetMessagePattern(QStringLiteral("%{if-fatal}%{message}%{endif}"));
    // Nothing listens here: every download is refused at once.
    QSettings().setValue(metadata::serverHostKey(), QStringLiteral("http://127.0.0.1:9"));

    QDir().mkpath(QFileInfo(paths::libraryDbPath()).path());
    GameLibrary library;
    if (!library.open(paths::libraryDbPath(), QStringLiteral("vesmira")))
        qFatal("cannot open the library");
    QSqlDatabase observer =
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-observer"));
    observer.setDatabaseName(paths::libraryDbPath());
    observer.open();
    fillLibrary(library);

    report("offline without database files", runOnce(library));
    writeDatabaseFiles();
    report("first start, every game found", runOnce(library));
    report("restart, nothing new", runOnce(library));
    return 0;
}
