// Start-up cost of the library controller over 50,000 games: the database
// opened, settings read, the cover look-up, the list model filled and the
// system list built, as the median of several constructions. Two libraries:
// every game with its cover file (the usual case), and none with a cover
// (every game looked up on disk). sqlite3 reading the same rows is the peer.

#include "app/librarycontroller.h"
#include "foundation/appidentity.h"
#include "foundation/paths.h"
#include "library/gamelibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace vesmira;

namespace {

constexpr int gameCount = 50000;
constexpr int repeats = 5;
const char* const systems[][3] = {{"gba", "mgba", ".gba"},
                                  {"snes", "snes9x", ".sfc"},
                                  {"nes", "nestopia", ".nes"},
                                  {"gb", "gambatte", ".gb"}};

double medianMs(const std::function<void()>& run)
{
    run(); // warm the page cache
    QList<double> times;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        times.append(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[repeats / 2];
}

// Fills the database with games in a folder tree of files; withCovers gives
// each game a cover image file of its own.
void seed(const QString& folder, bool withCovers)
{
    QSqlDatabase::removeDatabase(QStringLiteral("vesmira"));
    QFile::remove(paths::libraryDbPath());
    GameLibrary library;
    library.open(paths::libraryDbPath(), QStringLiteral("seed"));
    library.beginTransaction();
    for (int i = 0; i < gameCount; ++i) {
        const auto& system = systems[i % 4];
        const QString dir = QStringLiteral("%1/%2/%3").arg(folder, system[0]).arg(i / 1000);
        if (i % 1000 < 4)
            QDir().mkpath(dir + "/covers");
        GameRecord game;
        game.path = QStringLiteral("%1/Game %2%3").arg(dir).arg(i).arg(system[2]);
        game.title = QStringLiteral("Game %1").arg(i);
        game.system = system[0];
        game.coreId = system[1];
        if (withCovers) {
            game.coverPath = QStringLiteral("%1/covers/Game %2.png").arg(dir).arg(i);
            QFile cover(game.coverPath);
            cover.open(QIODevice::WriteOnly);
        }
        if (i % 50 == 0)
            game.favorite = true;
        library.upsertGame(game);
    }
    library.commitTransaction();
    library.close();
}

double constructionMs()
{
    return medianMs([] {
        {
            LibraryController controller(nullptr);
            if (controller.games()->count() != gameCount)
                std::fprintf(stderr, "unexpected game count %d\n", controller.games()->count());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("vesmira")); // after the controller is gone
    });
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, QFile::encodeName(home.filePath(variable)));
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(appidentity::organization());
    QCoreApplication::setApplicationName(appidentity::application());
    paths::ensureUserDirectories();
    const QString games = home.filePath("games");

    seed(games, true);
    const double withCovers = constructionMs();
    const QString sqlite = QStandardPaths::findExecutable("sqlite3");
    double peer = -1;
    if (!sqlite.isEmpty()) {
        peer = medianMs([&] {
            QProcess process;
            process.setStandardOutputFile(QProcess::nullDevice());
            process.start(sqlite,
                          {paths::libraryDbPath(), "SELECT * FROM games ORDER BY title COLLATE NOCASE;"});
            process.waitForFinished(-1);
        });
    }
    seed(games, false);
    const double withoutCovers = constructionMs();

    std::printf("librarycontroller_construct_50000_games_with_covers: %.1f ms (target: < 1000 ms)\n",
                withCovers);
    std::printf("librarycontroller_construct_50000_games_without_covers: %.1f ms (target: < 1000 ms)\n",
                withoutCovers);
    if (peer > 0)
        std::printf("sqlite3_read_50000_games: %.1f ms (ratio controller/sqlite3: %.1f)\n", peer,
                    withCovers / peer);
    return 0;
}
