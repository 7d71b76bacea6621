#include "foundation/paths.h"
#include "library/gamelibrary.h"
#include "library/gamelistmodel.h"
#include "library/selectedgame.h"
#include "plugins/covers/covercoordinator.h"
#include "plugins/covers/coverfetcher.h"
#include "support/testenvironment.h"
#include "tst_coverfixture.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using namespace vesmira;
using namespace vesmira::test;

namespace {

const QString missingStatus = QStringLiteral("Downloading missing covers…");
const QString backgroundStatus = QStringLiteral("Downloading covers in the background…");
QString savedStatus(int saved)
{
    return QStringLiteral("Downloading covers in the background… %1 saved").arg(saved);
}

} // namespace

class TestCoverCoordinator : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void runTakesOnlyGamesWithoutAUsableCover();
    void coversAreWrittenInBatches();
    void singleGameIsFetchedQuietly();
    void runTheWorkerRefusesEndsAtOnce();
    void slowServerIsToldAtTheEnd();
    void unusableListingIsToldAtTheEnd();

private:
    QString addGame(const QString& name, const QString& system, const QString& coverPath = {});
    // Wires the coordinator to the library objects the way the plug-in does.
    void makeCoordinator(int requestTimeoutMs = 5000);
    GameRecord game(const QString& path) const { return m_library.gameByPath(path); }
    QString coverRole(const QString& path) const;

    QTemporaryDir m_folder;
    std::unique_ptr<ThumbnailServer> m_thumbs;
    GameLibrary m_library;
    GameListModel m_model;
    SelectedGame m_selected;
    std::unique_ptr<CoverCoordinator> m_coordinator;
    QHash<QString, QString> coversAtFinish; // stored cover per ROM path when finished() came
};

void TestCoverCoordinator::init()
{
    m_thumbs = std::make_unique<ThumbnailServer>();
    QString error;
    QVERIFY2(m_thumbs->start(&error), qPrintable(error));
    QDir(paths::coversDir()).removeRecursively();
    // The coordinator's worker records covers in the program's library file.
    const QString database = paths::libraryDbPath();
    for (const QString suffix : {"", "-wal", "-shm"})
        QFile::remove(database + suffix);
    QVERIFY(QDir().mkpath(QFileInfo(database).path()));
    QVERIFY(m_library.open(database, "covers-test"));
    coversAtFinish.clear();
}

void TestCoverCoordinator::cleanup()
{
    m_coordinator.reset();
    m_selected.clear();
    m_model.setGames({});
    m_library.close();
    m_thumbs.reset();
}

QString TestCoverCoordinator::addGame(const QString& name, const QString& system, const QString& coverPath)
{
    GameRecord record;
    record.path = m_folder.filePath("roms/" + name + ".sfc");
    record.title = name;
    record.system = system;
    record.coverPath = coverPath;
    if (!m_library.upsertGame(record))
        return {};
    m_model.setGames(m_library.allGames());
    m_model.setFilter("all", "", false, false, "title");
    return record.path;
}

void TestCoverCoordinator::makeCoordinator(int requestTimeoutMs)
{
    m_coordinator = std::make_unique<CoverCoordinator>(m_thumbs->root(), requestTimeoutMs);
    connect(m_coordinator.get(), &CoverCoordinator::flushRequested, this,
            [this] { m_coordinator->applyPending(&m_library, &m_model, &m_selected); });
    connect(m_coordinator.get(), &CoverCoordinator::finished, this, [this] {
        m_coordinator->applyPending(&m_library, &m_model, &m_selected);
        for (const GameRecord& record : m_library.allGames())
            coversAtFinish.insert(record.path, record.coverPath);
    });
}

QString TestCoverCoordinator::coverRole(const QString& path) const
{
    for (int row = 0; row < m_model.rowCount(); ++row) {
        const QModelIndex index = m_model.index(row);
        if (index.data(GameListModel::PathRole).toString() == path)
            return index.data(GameListModel::CoverPathRole).toString();
    }
    return {};
}

void TestCoverCoordinator::runTakesOnlyGamesWithoutAUsableCover()
{
    const QString existingCover = m_folder.filePath("kept.png");
    QFile kept(existingCover);
    QVERIFY(kept.open(QIODevice::WriteOnly) && kept.write("png") > 0);
    kept.close();
    const QString covered = addGame("Covered", "snes", existingCover);
    const QString gone = addGame("Gone", "snes", m_folder.filePath("deleted.png"));
    const QString bare = addGame("Bare", "snes");
    m_thumbs->addFolder(snesFolder, boxarts,
                        {{"Covered (USA).png", pngBytes("c")},
                         {"Gone (USA).png", pngBytes("g")},
                         {"Bare (USA).png", pngBytes("b")}});
    makeCoordinator();
    QSignalSpy status(m_coordinator.get(), &CoverCoordinator::statusChanged);
    QSignalSpy progress(m_coordinator.get(), &CoverCoordinator::progressChanged);
    QSignalSpy applied(m_coordinator.get(), &CoverCoordinator::applied);
    QSignalSpy flushes(m_coordinator.get(), &CoverCoordinator::flushRequested);
    QSignalSpy finished(m_coordinator.get(), &CoverCoordinator::finished);

    // The worker chooses the games, then the run is announced.
    m_coordinator->fetchMissingCovers(m_library.allGames());
    QTRY_VERIFY(m_coordinator->fetchingCovers());
    QCOMPARE(m_coordinator->coverTotal(), 2);
    QCOMPARE(texts(status).first(), missingStatus);
    QVERIFY(progress.size() >= 1);
    // A request while the run is active is dropped, whatever it names.
    GameRecord other;
    other.path = m_folder.filePath("roms/Other.sfc");
    other.system = "snes";
    const qsizetype statusBefore = status.size();
    m_coordinator->fetchMissingCovers({other});
    QCOMPARE(status.size(), statusBefore);

    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
    QVERIFY(!m_coordinator->fetchingCovers());
    QCOMPARE(m_coordinator->coversSaved(), 2);
    QCOMPARE(m_coordinator->coverProgress(), 1.0);
    const QStringList images = m_thumbs->requestedPaths().filter(".png");
    QCOMPARE(images.size(), 2);
    QVERIFY(!images.contains(imagePath(snesFolder, boxarts, "Covered (USA).png")));
    // Both covers were written by the finish itself, not by a later flush.
    QCOMPARE(coversAtFinish.value(gone), paths::coversDir() + "/snes/Gone.png");
    QCOMPARE(coversAtFinish.value(bare), paths::coversDir() + "/snes/Bare.png");
    QCOMPARE(coverRole(bare), QUrl::fromLocalFile(paths::coversDir() + "/snes/Bare.png").toString());
    QCOMPARE(game(covered).coverPath, existingCover);
    // The timer of that batch still fires, and finds nothing to write.
    const int appliedAtFinish = applied.size();
    QTRY_COMPARE_WITH_TIMEOUT(flushes.size(), 1, 5000);
    QCOMPARE(applied.size(), appliedAtFinish);
    QCOMPARE(texts(status), (QStringList{missingStatus, backgroundStatus}));

    // Every game has a cover now: no run, no signal. The worker answers in
    // order, so once the next request's run is announced this one is known
    // to have announced nothing.
    status.clear();
    progress.clear();
    m_coordinator->fetchMissingCovers(m_library.allGames());
    QVERIFY(!m_coordinator->fetchingCovers());
    // After the end the same kind of request starts a run again.
    m_coordinator->fetchMissingCovers({other});
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 10000);
    QCOMPARE(texts(status), (QStringList{missingStatus, backgroundStatus}));
    QCOMPARE(m_coordinator->coverTotal(), 1);
}

void TestCoverCoordinator::coversAreWrittenInBatches()
{
    // Three covers come first; two more only once those are written; one
    // game keeps the run going until its title-screen listing is answered
    // last. How the covers of one group fall into batches depends on the
    // machine's pace; what a batch promises does not.
    QStringList roms;
    for (const char* name : {"Ant", "Bee", "Cat", "Dog", "Eel", "Fox"})
        roms << addGame(name, "snes");
    m_thumbs->addFolder(snesFolder, boxarts,
                        {{"Ant (USA).png", pngBytes("a")},
                         {"Bee (USA).png", pngBytes("b")},
                         {"Cat (USA).png", pngBytes("c")}});
    HttpsTestServer::Response held;
    held.held = true;
    for (const char* name : {"Dog", "Eel"}) {
        held.body = pngBytes(name);
        m_thumbs->server.setResponse(imagePath(snesFolder, boxarts, QString(name) + " (USA).png"), held);
    }
    m_thumbs->server.setResponse(
        listingPath(snesFolder, boxarts), 200,
        listingPage({"Ant (USA).png", "Bee (USA).png", "Cat (USA).png", "Dog (USA).png", "Eel (USA).png"}));
    HttpsTestServer::Response failingListing;
    failingListing.status = 404;
    failingListing.held = true;
    m_thumbs->server.setResponse(listingPath(snesFolder, titles), failingListing);

    const QString eel = roms.at(4);
    m_selected.load(game(eel));
    QVERIFY(!m_selected.hasCover());
    // Held requests must not meet the request time-out meanwhile.
    makeCoordinator(600000);
    QSignalSpy status(m_coordinator.get(), &CoverCoordinator::statusChanged);
    QSignalSpy applied(m_coordinator.get(), &CoverCoordinator::applied);
    QSignalSpy finished(m_coordinator.get(), &CoverCoordinator::finished);
    QSignalSpy selectedChanged(&m_selected, &SelectedGame::changed);

    m_coordinator->fetchMissingCovers(m_library.allGames());
    // A batch is written without waiting for covers still to come.
    const auto shown = [this, &roms](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            if (coverRole(roms.at(i)).isEmpty())
                return false;
        }
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(shown(0, 3), 30000);
    QCOMPARE(texts(status).constLast(), savedStatus(3));
    QVERIFY(coverRole(roms.at(3)).isEmpty() && coverRole(eel).isEmpty());
    const qsizetype firstGroupBatches = applied.size();

    for (const char* name : {"Dog", "Eel"})
        m_thumbs->server.release(imagePath(snesFolder, boxarts, QString(name) + " (USA).png"));
    // Covers that come after a batch was written form a batch of their own.
    QTRY_VERIFY_WITH_TIMEOUT(shown(3, 5), 30000);
    QCOMPARE(texts(status).constLast(), savedStatus(5));
    QVERIFY(applied.size() > firstGroupBatches);
    QVERIFY(finished.isEmpty());
    m_thumbs->server.release(listingPath(snesFolder, titles));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);

    // Status texts: the run's two, then one per batch written while the run
    // lasts, each with the covers saved so far.
    const QStringList statuses = texts(status);
    QCOMPARE(statuses.mid(0, 2), (QStringList{missingStatus, backgroundStatus}));
    QCOMPARE(applied.size(), statuses.size() - 2);
    int counted = 1;
    for (qsizetype i = 2; i < statuses.size(); ++i) {
        while (counted <= 5 && statuses.at(i) != savedStatus(counted))
            ++counted;
        QVERIFY2(counted <= 5, qPrintable(statuses.join(" | ")));
    }
    QCOMPARE(m_coordinator->coversSaved(), 5);
    QCOMPARE(m_coordinator->coverDone(), 6);
    QCOMPARE(m_coordinator->coverTotal(), 6);
    for (int i = 0; i < 5; ++i)
        QVERIFY2(!game(roms.at(i)).coverPath.isEmpty(), qPrintable(roms.at(i)));
    QVERIFY(game(roms.at(5)).coverPath.isEmpty());
    QCOMPARE(selectedChanged.size(), 1);
    QVERIFY(m_selected.hasCover());
    QCOMPARE(m_selected.coverPath(), QUrl::fromLocalFile(paths::coversDir() + "/snes/Eel.png").toString());
}

void TestCoverCoordinator::singleGameIsFetchedQuietly()
{
    const QString exact = addGame("Solo", "snes");
    const QString otherCase = addGame("SOLO", "snes");
    m_thumbs->addFolder(snesFolder, boxarts, {{"Solo (USA).png", pngBytes("s")}});
    m_selected.load(game(exact));
    makeCoordinator();
    QSignalSpy status(m_coordinator.get(), &CoverCoordinator::statusChanged);
    QSignalSpy progress(m_coordinator.get(), &CoverCoordinator::progressChanged);
    QSignalSpy applied(m_coordinator.get(), &CoverCoordinator::applied);
    QSignalSpy finished(m_coordinator.get(), &CoverCoordinator::finished);
    QSignalSpy selectedChanged(&m_selected, &SelectedGame::changed);

    // A path that differs only in letter case is another game: the selected
    // one is not reloaded.
    m_coordinator->fetchCover(game(otherCase));
    QTRY_COMPARE_WITH_TIMEOUT(applied.size(), 1, 10000);
    QCOMPARE(game(otherCase).coverPath, paths::coversDir() + "/snes/SOLO.png");
    QCOMPARE(selectedChanged.size(), 0);

    m_coordinator->fetchCover(game(exact));
    QTRY_COMPARE_WITH_TIMEOUT(applied.size(), 2, 10000);
    QCOMPARE(selectedChanged.size(), 1);
    QVERIFY(m_selected.hasCover());
    m_coordinator->fetchCover(GameRecord());
    QCOMPARE(status.size() + progress.size() + finished.size(), 0);
    QVERIFY(!m_coordinator->fetchingCovers());
}

void TestCoverCoordinator::runTheWorkerRefusesEndsAtOnce()
{
    const QString unknown = addGame("Stranger", "nosuch");
    makeCoordinator();
    QCOMPARE(m_coordinator->coverProgress(), 0.0);
    QSignalSpy status(m_coordinator.get(), &CoverCoordinator::statusChanged);
    QSignalSpy finished(m_coordinator.get(), &CoverCoordinator::finished);
    for (int run = 1; run <= 2; ++run) {
        m_coordinator->fetchMissingCovers({game(unknown)});
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), run, 10000);
        QVERIFY(!m_coordinator->fetchingCovers());
    }
    QCOMPARE(texts(status), (QStringList{missingStatus, missingStatus}));
    QVERIFY(m_thumbs->server.requests().isEmpty());
}

void TestCoverCoordinator::slowServerIsToldAtTheEnd()
{
    // The box art comes a byte now and then.
    const QString slow = addGame("Slow", "snes");
    m_thumbs->addFolder(snesFolder, boxarts, {{"Slow (USA).png", {}}});
    HttpsTestServer::Response drip;
    drip.body = pngBytes("s") + QByteArray(2000, 's');
    drip.dripMs = 50;
    m_thumbs->server.setResponse(imagePath(snesFolder, boxarts, "Slow (USA).png"), drip);
    CoverCoordinator coordinator(m_thumbs->root(), 500);
    QSignalSpy finished(&coordinator, &CoverCoordinator::finished);
    coordinator.fetchMissingCovers({game(slow)});
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 15000);
    QCOMPARE(coordinator.outcome(),
             QStringLiteral("Cover download finished. The server was too slow to send some covers."));
}

void TestCoverCoordinator::unusableListingIsToldAtTheEnd()
{
    // The box-art listing is far larger than any: the title screen is
    // saved instead, and the user learns why it is no box art.
    const QString big = addGame("Big", "snes");
    HttpsTestServer::Response listing;
    listing.body = listingPage({"Big (USA).png"}) + QByteArray(CoverFetcher::maxListingBytes, ' ');
    m_thumbs->server.setResponse(listingPath(snesFolder, boxarts), listing);
    m_thumbs->addFolder(snesFolder, titles, {{"Big (USA).png", pngBytes("title")}});
    makeCoordinator();
    QSignalSpy finished(m_coordinator.get(), &CoverCoordinator::finished);
    m_coordinator->fetchMissingCovers({game(big)});
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 15000);
    QCOMPARE(m_coordinator->outcome(),
             "Cover download finished — 1 saved. The server's box-art listing for \u201c" + snesFolder +
                 "\u201d could not be used: it was larger than any listing.");
}

VESMIRA_TEST_MAIN(TestCoverCoordinator)
#include "tst_covercoordinator.moc"
