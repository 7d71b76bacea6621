// The game list at 100,000 games: reading the table, building the list
// (sort keys and title order, done on the scan thread at a scan's end), the
// model taking it on the GUI thread, and typing a search key by key.

#include "bench/librarybench.h"
#include "library/gamelibrary.h"
#include "library/gamelist.h"
#include "library/gamelistmodel.h"

using namespace vesmira;

// Each stage feeds the next: the generated rows are stored, read back into records, built into one
// list, and that list is handed to the model that the search and system timings then filter. The
// two count checks stop the run when a stage lost games, since a shorter list would give
// flattering times.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    bench::isolate(scratch);
    const int games = 100000;
    const QStringList systems{"gba", "gb", "nes", "snes", "genesis", "sms", "gg", "pce", "n64", "nds"};
    const QStringList words{"Super", "Quest", "Mario", "Dragon", "Legend", "Racing", "Star", "Puzzle"};

    GameLibrary library;
    library.open(scratch.filePath("library.sqlite"), "vesmira");
    // One transaction holds all the inserts; without it SQLite would commit each of the 100,000
    // rows on its own.
    library.beginTransaction();
    for (int i = 0; i < games; ++i) {
        GameRecord g;
        g.path = QString("/home/player/roms/%1/part%2/Game %3 (USA).rom")
                     .arg(systems.at(i % 10))
                     .arg(i % 20)
                     .arg(i);
        // The two words give 64 pairs and the number keeps each title unique: i = 11 gives "Dragon
        // Quest 11". "Dragon" stands in 15 of every 64 titles.
        g.title = QString("%1 %2 %3").arg(words.at(i % 8), words.at((i / 8) % 8)).arg(i);
        g.system = systems.at(i % 10);
        g.coreId = "core";
        g.year = QString::number(1980 + i % 40);
        // A multiple of five has i % 10 equal to 0 or 5, so the 20,000 covers all fall to gba and
        // sms.
        if (i % 5 == 0)
            g.coverPath =
                QString("/home/player/.local/share/Vesmira/covers/%1/Game %2.png").arg(g.system).arg(i);
        library.upsertGame(g);
    }
    library.commitTransaction();

    QList<GameRecord> records;
    const double read =
        bench::medianSeconds(5, [&] { records = library.allGames(GameLibrary::Order::Stored); });
    if (records.size() != games)
        qFatal("read %lld of %d games", records.size(), games);
    bench::report("library read of 100000 games from the database", read * 1000, "ms", "< 150");

    GameList list;
    const double build = bench::medianSeconds(5, [&] { list = GameList(records); });
    bench::report("library list built from 100000 games (sort keys, title order; scan thread)", build * 1000,
                  "ms", "< 150");

    GameListModel model;
    const double take = bench::medianSeconds(5, [&] {
        model.setGameList(list);
        model.setFilter("all", "", false, false, "title");
    });
    if (model.count() != games)
        qFatal("model holds %d of %d games", model.count(), games);
    bench::report("library model takes the list of 100000 games (GUI thread)", take * 1000, "ms", "< 50");

    // Six letters typed one by one, then cleared; the median key of all runs.
    const QString word = "dragon";
    // Five runs of six prefixes, "d" to "dragon", give 30 single timings. Clearing the filter
    // between runs is not timed, and lets each run start from the full list.
    std::vector<double> keys;
    for (int run = 0; run < 5; ++run) {
        for (int n = 1; n <= word.size(); ++n) {
            keys.push_back(bench::medianSeconds(
                1, [&] { model.setFilter("all", word.left(n), false, false, "title"); }));
        }
        model.setFilter("all", "", false, false, "title");
    }
    // Both figures below rely on this order: the middle element is the median, the last the
    // slowest key.
    std::sort(keys.begin(), keys.end());
    bench::report("library typing a six-letter search at 100000 games, per key (median)",
                  keys[keys.size() / 2] * 1000, "ms", "< 16");
    bench::report("library typing a six-letter search at 100000 games, slowest key", keys.back() * 1000, "ms",
                  "< 16");

    // Moves to another system on each call, so no call repeats the filter already set; each system
    // holds 10,000 games.
    int toggle = 0;
    const double system = bench::medianSeconds(
        11, [&] { model.setFilter(systems.at(toggle++ % 10), "", false, false, "recent"); });
    bench::report("library system switch in recent order at 100000 games", system * 1000, "ms", "< 16");
    library.close();
    return 0;
}
