#include "bench/librarybench.h"
#include "library/gamelibrary.h"
#include "library/gamelistmodel.h"

using namespace vesmira;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    bench::isolate(scratch);
    const int games = 50000;
    const QStringList systems{"gba", "gb", "nes", "snes", "genesis", "sms", "gg", "pce", "n64", "nds"};
    const QStringList words{"Super", "Quest", "Mario", "Dragon", "Legend", "Racing", "Star", "Puzzle"};

    GameLibrary library;
    library.open(scratch.filePath("library.sqlite"), "vesmira");
    library.beginTransaction();
    for (int i = 0; i < games; ++i) {
        GameRecord g;
        g.path = QString("/roms/%1/Game %2.rom").arg(systems.at(i % 10)).arg(i);
        g.title = QString("%1 %2 %3").arg(words.at(i % 8), words.at((i / 8) % 8)).arg(i);
        g.system = systems.at(i % 10);
        g.coreId = "core";
        g.year = QString::number(1980 + i % 40);
        library.upsertGame(g);
    }
    library.commitTransaction();

    GameListModel model;
    const double load = bench::medianSeconds(5, [&] {
        model.refreshFrom(library);
        model.setFilter("all", "", false, false, "title");
    });
    if (model.count() != games)
        qFatal("model holds %d of %d games", model.count(), games);
    bench::report("library load 50000 games from the database into the model", load * 1000, "ms", "< 300");

    int toggle = 0;
    const double filter = bench::medianSeconds(
        21, [&] { model.setFilter(systems.at(toggle++ % 10), "dragon", false, false, "title"); });
    bench::report("library setFilter over 50000 games (system + search text)", filter * 1000, "ms", "< 20");
    library.close();
    return 0;
}
