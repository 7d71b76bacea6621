/*
 * Checks GameListModel as a Qt view sees it: through row data and through the signals that tell
 * how rows changed. A test fills the model, sets a filter, then patches games by path or hands
 * over a new list, and compares titles and signal counts. How a change is announced matters as
 * much as the result, because a reset makes a view rebuild its items, while row removals and data
 * changes let it keep them. A new model admits just games without a system, so a filter has to be
 * set before the fixture's games show.
 */
#include "library/gamelibrary.h"
#include "library/gamelistmodel.h"
#include "libraryfixtures.h"
#include "tests/support/testenvironment.h"

#include <QAbstractItemModelTester>
#include <QTemporaryDir>

using namespace vesmira;
using vesmira::test::game;

class TestGameListModel : public QObject
{
    Q_OBJECT

    static QDateTime at(int minutes) { return QDateTime(QDate(2026, 1, 31), QTime(18, minutes), Qt::UTC); }

    // Five games over three systems; two played, two favourites.
    static QList<GameRecord> fixture()
    {
        // The list is not in title order, so the model has to do the sorting. at(5) is 18:05 and
        // at(30) is 18:30, which makes Mario Kart the later played. Some tests rely on positions
        // in this list: index 3 is Tetris and index 4 is Alpha.
        GameRecord mario = game("/r/mario.sfc", "Super Mario World");
        mario.favorite = true;
        mario.lastPlayed = at(5);
        GameRecord kart = game("/r/kart.sfc", "Mario Kart");
        kart.lastPlayed = at(30);
        GameRecord zelda = game("/r/zelda.sfc", "Zelda");
        zelda.favorite = true;
        GameRecord tetris = game("/r/tetris.gb", "Tetris", "gb", "gambatte");
        GameRecord alpha = game("/r/alpha.x", "Alpha", "psx", "nosuchcore");
        return {mario, kart, zelda, tetris, alpha};
    }

    // Reads through index() and data() as a view does, so the result is the filtered and sorted
    // order, not that of the stored list.
    static QStringList titles(const GameListModel& model)
    {
        QStringList result;
        for (int row = 0; row < model.rowCount(); ++row)
            result << model.index(row).data(GameListModel::TitleRole).toString();
        return result;
    }

private slots:
    // A row holds the five arguments of setFilter() and the titles that must show, in order. The
    // values recent and favorites in the system column name views; no fixture game has them as its
    // system.
    void filterAndSort_data()
    {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("favoritesOnly");
        QTest::addColumn<bool>("recentOnly");
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QStringList>("titles");

        QTest::newRow("all, title order")
            << "all"
            << "" << false << false << "title"
            << QStringList{"Alpha", "Mario Kart", "Super Mario World", "Tetris", "Zelda"};
        QTest::newRow("search ignores case")
            << "all"
            << "MARIO" << false << false << "title" << QStringList{"Mario Kart", "Super Mario World"};
        // Short and long searches are found by different means.
        QTest::newRow("search inside words")
            << "all"
            << "rIo" << false << false << "title" << QStringList{"Mario Kart", "Super Mario World"};
        // The text runs across both spaces of "Super Mario World": a search matches a stretch of
        // the title and is not split into words.
        QTest::newRow("long search across words")
            << "all"
            << "per mario w" << false << false << "title" << QStringList{"Super Mario World"};
        QTest::newRow("system ignores case")
            << "SNES"
            << "" << false << false << "title" << QStringList{"Mario Kart", "Super Mario World", "Zelda"};
        // An empty system is a filter of its own and does not mean all. The five fixture games
        // have a system, so none shows.
        QTest::newRow("empty system admits only system-less games")
            << ""
            << "" << false << false << "title" << QStringList{};
        // recentOnly drops the three games without a play time and leaves 18:30 ahead of 18:05.
        QTest::newRow("recent view: played only, newest first")
            << "recent"
            << "" << false << true << "title" << QStringList{"Mario Kart", "Super Mario World"};
        // Nothing is dropped here. The sort puts 18:30 and 18:05 first, then the three games
        // without a time.
        QTest::newRow("recent sort: never played last, in title order")
            << "all"
            << "" << false << false << "recent"
            << QStringList{"Mario Kart", "Super Mario World", "Alpha", "Tetris", "Zelda"};
        QTest::newRow("favourites first")
            << "all"
            << "" << false << false << "favorites"
            << QStringList{"Super Mario World", "Zelda", "Alpha", "Mario Kart", "Tetris"};
        // The name favorites must not be taken for a system id: both favourites are snes games and
        // would be lost.
        QTest::newRow("favourites only, with system")
            << "favorites"
            << "" << true << false << "title" << QStringList{"Super Mario World", "Zelda"};
        QTest::newRow("system and search") << "snes"
                                           << "z" << false << false << "title" << QStringList{"Zelda"};
    }
    void filterAndSort()
    {
        QFETCH(QString, system);
        QFETCH(QString, search);
        QFETCH(bool, favoritesOnly);
        QFETCH(bool, recentOnly);
        QFETCH(QString, sort);
        GameListModel model;
        // The tester follows the model's signals and turns a breach of the item model rules, such
        // as rows that vanish unannounced, into a test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setGames(fixture());
        QSignalSpy count(&model, &GameListModel::countChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.setFilter(system, search, favoritesOnly, recentOnly, sort);
        // The filter a new model starts with changes nothing, and says nothing.
        const bool asBuilt = system.isEmpty() && search.isEmpty() && !favoritesOnly && !recentOnly;
        // The row with the empty system is the one that matches the starting filter. The other
        // filters replace an empty view, which arrives as one reset and one countChanged.
        QCOMPARE(reset.size(), asBuilt ? 0 : 1);
        QCOMPARE(count.size(), asBuilt ? 0 : 1);
        QTEST(titles(model), "titles");
        QCOMPARE(model.property("count").toInt(), model.rowCount());
    }

    // A name from a file written on macOS spells É as E and a combining
    // accent; typed text spells it as one character. Either finds the other,
    // also in a title a metadata run gave, and also when typed key by key
    // (the accent typed after its letter).
    void searchIgnoresHowAccentsAreSpelled_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("renamed");
        QTest::addColumn<QString>("search");
        // Both look the same on screen, but composed has 10 UTF-16 units and decomposed has 11, so
        // comparing unit by unit would not match them.
        const QString composed = "\u00c9lan Vital", decomposed = "E\u0301lan Vital";
        QTest::newRow("decomposed title, typed search") << decomposed << false << "\u00c9lan";
        QTest::newRow("composed title, decomposed search") << composed << false << "E\u0301lan";
        QTest::newRow("decomposed title, small letters") << decomposed << false << "\u00e9lan v";
        QTest::newRow("renamed to a decomposed title") << decomposed << true << "\u00c9lan";
        // Among few games a rename folds every title again at once.
        QTest::newRow("renamed, plain letters") << "Elan Vital" << true << "Elan";
    }
    void searchIgnoresHowAccentsAreSpelled()
    {
        QFETCH(QString, title);
        QFETCH(bool, renamed);
        QFETCH(QString, search);
        GameListModel model;
        // A renamed game starts as Working Title, which contains none of the searches, so a match
        // has to come from the title updateMetadata() gave. Eclipse is there to be left out.
        model.setGames({game("/r/elan.sfc", renamed ? QString("Working Title") : title),
                        game("/r/eclipse.sfc", "Eclipse")});
        if (renamed) {
            GameMetadata metadata;
            metadata.path = "/r/elan.sfc";
            metadata.title = title;
            model.updateMetadata(metadata);
        }
        model.setFilter("all", search, false, false, "title");
        QCOMPARE(titles(model), QStringList{title});
        // Retypes the search one UTF-16 unit at a time. With E and U+0301 the first key is a plain
        // E and the second turns it into É: the text grew, yet its letter became another one. A
        // title dropped for the plain E has to be able to come back, so narrowing the rows already
        // shown is not enough for that step.
        for (qsizetype typed = 1; typed <= search.size(); ++typed)
            model.setFilter("all", search.left(typed), false, false, "title");
        QCOMPARE(titles(model), QStringList{title});
    }

    // The locale's own order where it has one; where it has none (C and
    // POSIX, common on small installs), still one alphabet rather than every
    // capital before every small letter. A title renamed by a metadata run
    // takes its place by the same rule.
    void titleOrderFollowsTheLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("titles");
        // Ö sorts as a form of O here, and airball leads in spite of its small a, whose code 97
        // lies above that of Z, 90.
        const QStringList alphabet{"airball", "Östra", "SpriteTest", "Zelda"};
        QTest::newRow("C") << "C" << alphabet;
        QTest::newRow("POSIX") << "POSIX" << alphabet;
        QTest::newRow("English") << "en_US" << alphabet;
        QTest::newRow("Swedish: Ö after Z")
            << "sv_SE" << QStringList{"airball", "SpriteTest", "Zelda", "Östra"};
    }
    void titleOrderFollowsTheLocale()
    {
        QFETCH(QString, locale);
        const QLocale before;
        // Set before the model is built and kept until the filter has sorted, so whichever step
        // reads the default locale gets this one.
        QLocale::setDefault(QLocale(locale));
        GameListModel model;
        model.setGames({game("/r/zelda.sfc", "Zelda"), game("/r/sprite.nes", "SpriteTest", "nes", "nestopia"),
                        game("/r/ostra.gb", "Östra", "gb", "gambatte"), game("/r/ball.sfc", "Ball")});
        // Ball gets its new title before the filter is set. By the old title it would also come
        // first, but under the small a a plain code order would put it last but one, before Östra.
        GameMetadata renamed;
        renamed.path = "/r/ball.sfc";
        renamed.title = "airball";
        model.updateMetadata(renamed);
        model.setFilter("all", "", false, false, "title");
        // Put back before the check: a failing QTEST returns at once and would leave the changed
        // locale to later tests.
        QLocale::setDefault(before);
        QTEST(titles(model), "titles");
    }

    // Typing a search narrows the rows already shown; each step must show
    // what a fresh filter with the whole text shows, also after patches.
    void typingMatchesAFreshFilter()
    {
        QList<GameRecord> games = fixture();
        // Adds 200 games under 37 titles, every third a favourite and every fifth played. The 40
        // play times fall on 12 different minutes, so the recent sort has ties that both models
        // must settle alike.
        for (int i = 0; i < 200; ++i) {
            GameRecord g = game(QString("/r/gen%1.sfc").arg(i), QString("Mario Land %1").arg(i % 37));
            g.favorite = i % 3 == 0;
            if (i % 5 == 0)
                g.lastPlayed = at(i % 60);
            games << g;
        }
        // The reference is a new model over the typed model's current games, patches included. It
        // gets the whole text in one step, so it has no earlier search to narrow.
        const auto freshTitles = [&](GameListModel& typed, const QString& system, const QString& text,
                                     bool favoritesOnly, const QString& sort) {
            GameListModel fresh;
            fresh.setGames(typed.allGames());
            fresh.setFilter(system, text, favoritesOnly, false, sort);
            return titles(fresh);
        };
        for (const QString sort : {"title", "recent", "favorites"}) {
            GameListModel model;
            QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
            model.setGames(games);
            QString text;
            // The last key looks only at the few games the one before found.
            for (const QChar c : QString("MaRio Land 33")) {
                text += c;
                // The first key keeps 202 games: the 200 generated ones, Super Mario World and
                // Mario Kart. "MaRio Land 3" keeps 41, those numbered 3 and 30 to 36, and the last
                // key keeps 5.
                model.setFilter("snes", text, false, false, sort);
                QCOMPARE(titles(model), freshTitles(model, "snes", text, false, sort));
            }
            // A patch between two keys: the renamed game is found by the
            // next key, and a new favourite shows in the favourites view.
            model.setFilter("favorites", "M", true, false, sort);
            // Neither game is among the rows for M: Zelda has no m in its title and Mario Kart is
            // no favourite yet. Narrowing those rows to Ma would miss both, so a patch must also
            // affect what the next filter starts from.
            model.updateMetadata(vesmira::test::metadata("/r/zelda.sfc", "Mario Zelda"));
            model.setFavorite("/r/kart.sfc", true);
            model.setFilter("favorites", "Ma", true, false, sort);
            QCOMPARE(titles(model), freshTitles(model, "favorites", "Ma", true, sort));
            QVERIFY(titles(model).contains("Mario Zelda"));
            QVERIFY(titles(model).contains("Mario Kart"));
            // Deleting characters widens the search again.
            model.setFilter("favorites", "", true, false, sort);
            QCOMPARE(titles(model), freshTitles(model, "favorites", "", true, sort));
        }
    }

    // A longer search keeps the view's items: rows go from the end, the rows
    // from the first game dropped on change, and nothing is reset.
    void narrowingRemovesRowsWithoutReset()
    {
        GameListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setGames(fixture());
        model.setFilter("all", "", false, false, "title");
        // Alpha, Mario Kart, Super Mario World, Tetris, Zelda
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy count(&model, &GameListModel::countChanged);

        model.setFilter("all", "r", false, false, "title");
        QCOMPARE(titles(model), (QStringList{"Mario Kart", "Super Mario World", "Tetris"}));
        QCOMPARE(reset.size(), 0);
        QCOMPARE(count.size(), 1);
        QCOMPARE(removed.size(), 1);
        // Arguments 1 and 2 are the first and last row removed. The games dropped are Alpha in row
        // 0 and Zelda in row 4, yet rows 3 and 4 go: the list is shortened at its end and the rows
        // that stay are refilled.
        QCOMPARE(removed.first().at(1).toInt(), 3);
        QCOMPARE(removed.first().at(2).toInt(), 4);
        QCOMPARE(changed.size(), 1);
        // Alpha was in row 0, so the three rows left now show another game each, and one signal
        // covers them.
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 0);
        QCOMPARE(changed.first().at(1).toModelIndex().row(), 2);

        // Only the rows past the first game dropped change.
        model.setFilter("all", "ri", false, false, "title");
        // Tetris contains "ri" too, so no game is dropped and no signal follows.
        QCOMPARE(titles(model), (QStringList{"Mario Kart", "Super Mario World", "Tetris"}));
        model.setFilter("all", "rio", false, false, "title");
        QCOMPARE(titles(model), (QStringList{"Mario Kart", "Super Mario World"}));
        // Tetris was the last row. The rows before it show what they did, so the removal is enough
        // and the earlier dataChanged stays the only one.
        QCOMPARE(changed.size(), 1);
        model.setFilter("all", "rio w", false, false, "title");
        QCOMPARE(titles(model), (QStringList{"Super Mario World"}));
        QCOMPARE(changed.size(), 2);
        // Mario Kart leaves row 0 and Super Mario World moves up into it, so this one row is
        // reported.
        QCOMPARE(changed.last().at(0).toModelIndex().row(), 0);
        QCOMPARE(changed.last().at(1).toModelIndex().row(), 0);
        QCOMPARE(reset.size(), 0);
        QCOMPARE(count.size(), 3);

        // Widening the search again rebuilds.
        model.setFilter("all", "", false, false, "title");
        QCOMPARE(reset.size(), 1);
        QCOMPARE(model.rowCount(), 5);
    }

    // A new read of the library that shows as many rows (a rescan that found
    // the same games) keeps the views' items: only rows that now show
    // something else change. Another number of rows resets.
    void newListOfTheSameLengthChangesRowsInPlace()
    {
        GameListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setGames(fixture());
        model.setFilter("all", "", false, false, "title");
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        // fixture() builds new records, so the model has to compare what the games hold to find
        // that nothing changed.
        model.setGameList(GameList(fixture()));
        QCOMPARE(reset.size(), 0);
        QCOMPARE(changed.size(), 0);

        QList<GameRecord> games = fixture();
        games[3].coverPath = "/c/tetris.png"; // row 3 of the title order
        games[4].title = "Beta";              // stays row 0
        model.setGameList(GameList(games));
        QCOMPARE(reset.size(), 0);
        // Rows 0 and 3 are apart, so they come as two signals in row order and rows 1 and 2 are
        // not reported.
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 0);
        QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 0);
        QCOMPARE(changed.at(1).at(0).toModelIndex().row(), 3);
        QCOMPARE(titles(model), QStringList({"Beta", "Mario Kart", "Super Mario World", "Tetris", "Zelda"}));
        QCOMPARE(model.gameAt(3).value("coverPath").toString(), QString("/c/tetris.png"));

        // A game in place of another is another row's worth of change.
        games[4] = game("/r/omega.x", "Omega", "psx", "nosuchcore");
        // Beta leaves row 0 and Omega sorts into row 1, so Mario Kart moves up. There are still
        // five rows, hence no reset.
        model.setGameList(GameList(games));
        QCOMPARE(reset.size(), 0);
        QCOMPARE(titles(model), QStringList({"Mario Kart", "Omega", "Super Mario World", "Tetris", "Zelda"}));
        QCOMPARE(model.gameAt(1).value("path").toString(), QString("/r/omega.x"));

        games.removeLast();
        model.setGameList(GameList(games));
        QCOMPARE(reset.size(), 1);
        QCOMPARE(model.rowCount(), 4);
    }

    // A list read elsewhere while patches were made (a scan reading it on
    // its thread) gets those patches made again when it arrives.
    void patchesKeptForANewList()
    {
        GameListModel model;
        model.setGames(fixture());
        model.setFilter("all", "", false, false, "title");
        // Holds the games as they were before the three patches below.
        const GameList readElsewhere(fixture());
        // Must come before the patches: from here on they are remembered for the next list.
        model.keepPatchesForNextList();
        model.setFavorite("/r/tetris.gb", true);
        model.updateCover("/r/alpha.x", "/c/a.png");
        model.updateMetadata(vesmira::test::metadata("/r/zelda.sfc", "Aaa Zelda", "1986"));
        model.setGameList(readElsewhere);
        // The arriving list still says Zelda. The repeated patch renames the game and the order
        // follows, so it goes from last to row 0 and the others move down by one.
        QCOMPARE(titles(model),
                 QStringList({"Aaa Zelda", "Alpha", "Mario Kart", "Super Mario World", "Tetris"}));
        QVERIFY(model.gameAt(4).value("favorite").toBool());
        QCOMPARE(model.gameAt(1).value("coverPath").toString(), QString("/c/a.png"));
        QCOMPARE(model.index(0).data(GameListModel::YearRole).toString(), QString("1986"));

        // Patches are kept only for the list asked for.
        model.updateCover("/r/alpha.x", "/c/b.png");
        // Without another keepPatchesForNextList() the list is taken as it is. The three earlier
        // patches are spent as well: Alpha is back in row 0, which it holds because Zelda has its
        // old title again.
        model.setGameList(readElsewhere);
        QCOMPARE(model.gameAt(0).value("coverPath").toString(), QString());
    }

    void rolesOfOneRow()
    {
        GameListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        GameRecord g = game("/r/My Game.sfc", "My Game");
        g.coverPath = "/covers/My Game.png";
        g.year = "1991";
        g.genre = "Action";
        model.setGames({g, game("/r/x.pbp", "X", "psx", "nosuchcore")});
        model.setFilter("all", "", false, false, "title");

        const QModelIndex row = model.index(0);
        QCOMPARE(row.data(GameListModel::PathRole).toString(), QString("/r/My Game.sfc"));
        QCOMPARE(row.data(GameListModel::SystemNameRole).toString(), QString("Super Nintendo"));
        QCOMPARE(row.data(GameListModel::AccentRole).toString(), QString("#c084fc"));
        // The role gives a file URL, while gameAt() further down gives the same cover as a plain
        // path. The space in the name stays as it is.
        QCOMPARE(row.data(GameListModel::CoverPathRole).toString(), QString("file:///covers/My Game.png"));
        QCOMPARE(row.data(GameListModel::LastPlayedTextRole).toString(), QString("Never"));
        QVERIFY(!row.data(GameListModel::LastPlayedRole).toDateTime().isValid());
        QCOMPARE(row.data(GameListModel::YearRole).toString(), QString("1991"));
        QCOMPARE(row.data(GameListModel::GenreRole).toString(), QString("Action"));
        QCOMPARE(row.data(GameListModel::BiosMissingRole).toBool(), false);
        // A role the model does not serve gives an invalid value, and so does a row past the end.
        QVERIFY(!row.data(Qt::DisplayRole).isValid());
        QVERIFY(!model.index(5).data(GameListModel::TitleRole).isValid());

        // Unknown core: the system id as name, the neutral accent; psx needs a BIOS.
        const QModelIndex other = model.index(1);
        QCOMPARE(other.data(GameListModel::SystemNameRole).toString(), QString("psx"));
        QCOMPARE(other.data(GameListModel::AccentRole).toString(), QString("#64748b"));
        QCOMPARE(other.data(GameListModel::BiosMissingRole).toBool(), true);

        QCOMPARE(model.roleNames().size(), 13);
        QCOMPARE(model.roleNames().value(GameListModel::PathRole), QByteArray("path"));
        // Qt::UserRole is 256, so this is the thirteenth number after it, in step with the 13
        // names. A role inserted before it would shift the number and fail here.
        QCOMPARE(int(GameListModel::GenreRole), 269);

        const QVariantMap map = model.gameAt(0);
        QCOMPARE(map.value("coverPath").toString(), QString("/covers/My Game.png"));
        QCOMPARE(map.value("coreId").toString(), QString("snes9x"));
        QCOMPARE(map.size(), 8);
        // The two games hold rows 0 and 1, so -1 and 2 are the nearest rows out of range. Both
        // give an empty map, not one with empty values.
        QVERIFY(model.gameAt(-1).isEmpty());
        QVERIFY(model.gameAt(2).isEmpty());
    }

    void patchesSignalExactly()
    {
        GameListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setGames(fixture());
        model.setFilter("snes", "", false, false, "title");
        // The snes view now holds Mario Kart, Super Mario World and Zelda as rows 0 to 2; Tetris
        // and Alpha are held but hidden.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        model.setFavorite("/r/kart.sfc", true);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.last().at(0).toModelIndex().row(), 0);
        QCOMPARE(changed.last().at(2).value<QList<int>>(), QList<int>{GameListModel::FavoriteRole});

        // Zelda had no cover before, so its value stays the same, yet the patch is still
        // announced.
        model.updateCover("/r/zelda.sfc", "");
        QCOMPARE(changed.last().at(2).value<QList<int>>(), QList<int>{GameListModel::CoverPathRole});
        QCOMPARE(model.index(2).data(GameListModel::CoverPathRole).toString(), QString());

        // A new title changes the row in place; an empty one keeps the title.
        model.updateMetadata(vesmira::test::metadata("/r/kart.sfc", "Zzz Kart", "1992", "Racing"));
        QCOMPARE(changed.last().at(2).value<QList<int>>(),
                 QList<int>({GameListModel::TitleRole, GameListModel::YearRole, GameListModel::GenreRole}));
        model.updateMetadata(vesmira::test::metadata("/r/kart.sfc", "", "", "", "Dev"));
        // Zzz Kart keeps row 0 although its title now sorts last: a patch does not sort the view
        // again. The second patch had no year, so 1992 stays.
        QCOMPARE(titles(model), QStringList({"Zzz Kart", "Super Mario World", "Zelda"}));
        QCOMPARE(model.index(0).data(GameListModel::YearRole).toString(), QString("1992"));

        // Games that are not visible, or not held, change silently.
        const int before = changed.size();
        model.setFavorite("/r/tetris.gb", true);
        model.updateCover("/r/tetris.gb", "/c/t.png");
        model.updateMetadata(vesmira::test::metadata("/r/unknown.sfc", "Nope"));
        QCOMPARE(changed.size(), before);
        model.setFilter("all", "", true, false, "title");
        // Tetris was changed while hidden and shows as a favourite now. Setting the filter also
        // sorts again, which takes Zzz Kart to the end.
        QCOMPARE(titles(model), QStringList({"Super Mario World", "Tetris", "Zelda", "Zzz Kart"}));
    }

    void unfavouringInFavouritesViewRemovesRow()
    {
        GameListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setGames(fixture());
        model.setFilter("favorites", "", true, false, "title");
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy count(&model, &GameListModel::countChanged);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        // A game that loses its mark no longer passes this filter, so its row is taken out and no
        // changed data is reported for it.
        model.setFavorite("/r/mario.sfc", false);
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed.first().at(1).toInt(), 0);
        QCOMPARE(count.size(), 1);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(titles(model), QStringList({"Zelda"}));
        // The row index follows the removal: patching the game now in row 0 works.
        model.updateCover("/r/zelda.sfc", "/c/z.png");
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 0);
        QCOMPARE(model.count(), 1);
    }

    void refreshesFromDatabase()
    {
        // Declared before the library and so destroyed after it; the folder is not removed while
        // the library object still exists.
        QTemporaryDir dir;
        GameLibrary library;
        QVERIFY(library.open(dir.filePath("library.sqlite"), "vesmira-scan"));
        for (const GameRecord& g : fixture())
            QVERIFY(library.upsertGame(g));
        GameListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.refreshFrom(library);
        // refreshFrom() loads the games under the model's starting filter; this call is what makes
        // the five show.
        model.setFilter("all", "", false, false, "title");
        QCOMPARE(model.count(), 5);
        library.close();
    }
};

VESMIRA_TEST_MAIN(TestGameListModel)
#include "tst_gamelistmodel.moc"
