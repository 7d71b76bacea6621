#include "coreserverfixture.h"
#include "plugins/cores/coredownloader.h"
#include "plugins/cores/coresources.h"
#include "support/testenvironment.h"
#include "support/writefaults.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/file.h>

using namespace vesmira;
using test::CoreServers;
using test::texts;
using Response = test::HttpsTestServer::Response;

namespace {

const QString nestopia = QStringLiteral("nestopia_libretro.so");
const QString gambatte = QStringLiteral("gambatte_libretro.so");
const QString mgba = QStringLiteral("mgba_libretro.so");
// Stands in for a library; incompressible, so a cut archive cuts into it.
QByteArray makeFakeLibrary(int size = 4096)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 seed = 17;
    for (char& byte : bytes) {
        seed = seed * 1103515245u + 12345u;
        byte = char(seed >> 16);
    }
    return bytes;
}
const QByteArray fakeLibrary = makeFakeLibrary();
// What the tests allow a core archive; bigLibrary's archive is larger.
constexpr qint64 archiveLimit = 64 * 1024;
const QByteArray bigLibrary = makeFakeLibrary(100 * 1024);
// What the tests allow a core archive to unpack to: more than bigLibrary,
// so that only the archive's own bound keeps an oversized one out.
constexpr qint64 unpackLimit = 256 * 1024;

Response reply(int status, const QByteArray& body)
{
    Response response;
    response.status = status;
    response.body = body;
    return response;
}

QList<QPair<int, int>> pairs(const QSignalSpy& spy)
{
    QList<QPair<int, int>> out;
    for (const QList<QVariant>& args : spy)
        out.append({args.at(0).toInt(), args.at(1).toInt()});
    return out;
}

QString downloading(const QString& name)
{
    return QStringLiteral("Downloading %1").arg(name);
}

} // namespace

class TestCoreDownloader : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void baseUrls_data();
    void baseUrls();
    void onlyTableNamesAreCoreFileNames();
    void oneJobInstallsOnlyTheCoreEntry();
    void severalJobsFallBackAndCountEachOnce();
    void everythingPresentFinishesAtOnce();
    void callWhileBusyIsIgnored();
    void failedDownloadLeavesNothing_data();
    void failedDownloadLeavesNothing();
    void archiveThatCannotBeWrittenIsNotFetchedAgain();
    void redirectOffTheMachineIsNotFollowed();
    void leftoversOfAnInterruptedInstallAreRemoved();

private:
    void run(const QString& dir, const QStringList& names,
             int timeoutMs = CoreDownloader::defaultTransferTimeoutMs);

    CoreServers m_servers;
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<CoreDownloader> m_downloader;
    std::unique_ptr<QSignalSpy> m_progress, m_status, m_finished;
    // What the folder of the run held when the run said it had finished.
    QStringList m_entriesAtFinish;
};

void TestCoreDownloader::initTestCase()
{
    QString error;
    QVERIFY2(m_servers.start(&error), qPrintable(error));
}

void TestCoreDownloader::init()
{
    for (const QString& name : {nestopia, gambatte, mgba}) {
        m_servers.primary->setResponse(CoreServers::archivePath(name), 404, "not found");
        m_servers.fallback->setResponse(CoreServers::archivePath(name), 404, "not found");
    }
    m_servers.clearRequests();
    m_root = std::make_unique<QTemporaryDir>();
    m_downloader = std::make_unique<CoreDownloader>();
    m_downloader->initialize();
    m_downloader->setSources(m_servers.sources());
    m_progress = std::make_unique<QSignalSpy>(m_downloader.get(), &CoreDownloader::progress);
    m_status = std::make_unique<QSignalSpy>(m_downloader.get(), &CoreDownloader::statusChanged);
    m_finished = std::make_unique<QSignalSpy>(m_downloader.get(), &CoreDownloader::finished);
    m_entriesAtFinish.clear();
    connect(
        m_downloader.get(), &CoreDownloader::finished, this,
        [this] { m_entriesAtFinish = test::entriesBelow(m_root->path()); }, Qt::DirectConnection);
}

void TestCoreDownloader::run(const QString& dir, const QStringList& names, int timeoutMs)
{
    m_downloader->setTransferTimeout(timeoutMs);
    m_downloader->downloadNamed(dir, names);
    QTRY_COMPARE_WITH_TIMEOUT(m_finished->size(), 1, 20000);
}

void TestCoreDownloader::baseUrls_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("base");

    const QString layout = "/nightly/linux/x86_64/latest";
    QTest::newRow("host") << "builds.example.org"
                          << "https://builds.example.org" + layout;
    QTest::newRow("host and port") << "127.0.0.1:8443"
                                   << "https://127.0.0.1:8443" + layout;
    QTest::newRow("https url with slash") << " https://builds.example.org/ "
                                          << "https://builds.example.org" + layout;
    QTest::newRow("http to loopback") << "http://127.0.0.1:8080"
                                      << "http://127.0.0.1:8080" + layout;
    QTest::newRow("http to localhost") << "http://localhost"
                                       << "http://localhost" + layout;
    QTest::newRow("http to ipv6 loopback") << "http://[::1]:81"
                                           << "http://[::1]:81" + layout;
    QTest::newRow("http to a remote host") << "http://builds.example.org" << QString();
    QTest::newRow("http to a lookalike") << "http://127.0.0.1.example.org" << QString();
    QTest::newRow("other scheme") << "ftp://builds.example.org" << QString();
    QTest::newRow("user info") << "https://user:secret@builds.example.org" << QString();
    QTest::newRow("own path") << "builds.example.org/../elsewhere" << QString();
    QTest::newRow("query") << "https://builds.example.org?x=1" << QString();
    QTest::newRow("empty") << "  " << QString();
}

void TestCoreDownloader::baseUrls()
{
    QFETCH(QString, setting);
    QFETCH(QString, base);
    QCOMPARE(coresources::baseUrl(setting), base);
    QCOMPARE(coresources::baseUrls({setting, "mirror.example.org"}).size(), base.isEmpty() ? 1 : 2);
}

void TestCoreDownloader::onlyTableNamesAreCoreFileNames()
{
    QVERIFY(coresources::isCoreFileName(nestopia));
    for (const QString& name :
         QStringList{"", "nestopia_libretro", "nestopia_libretro.dll", "../nestopia_libretro.so",
                     "sub/nestopia_libretro.so", "NESTOPIA_LIBRETRO.SO"})
        QVERIFY2(!coresources::isCoreFileName(name), qPrintable(name));
    // One name per distinct library, although several rows share one.
    const QStringList names = coresources::coreFileNames();
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
    QVERIFY(names.contains(nestopia));
}

void TestCoreDownloader::oneJobInstallsOnlyTheCoreEntry()
{
    // Other entries (another core, a traversal name) must not reach the cores folder.
    m_servers.primary->setResponse(
        CoreServers::archivePath(nestopia), 200,
        CoreServers::archiveOf(
            nestopia, fakeLibrary,
            {{gambatte.toUtf8(), "other core"}, {"../outside.so", "escape"}, {"readme.txt", "text"}}));
    const QString dir = m_root->filePath("cores");
    run(dir, {nestopia});

    QCOMPARE(m_finished->at(0), (QList<QVariant>{1, 0}));
    QCOMPARE(pairs(*m_progress), (QList<QPair<int, int>>{{0, 1}, {1, 1}}));
    QCOMPARE(texts(*m_status),
             (QStringList{"Downloading nestopia_libretro.so\u2026", downloading(nestopia)}));
    QCOMPARE(test::entriesBelow(m_root->path()), (QStringList{"cores", "cores/" + nestopia}));
    // Nothing of the download is left by the time the run says it is done.
    QCOMPARE(m_entriesAtFinish, (QStringList{"cores", "cores/" + nestopia}));
    QFile core(dir + "/" + nestopia);
    QVERIFY(core.open(QIODevice::ReadOnly));
    QCOMPARE(core.readAll(), fakeLibrary);
    QCOMPARE(m_servers.primary->requests().size(), 1);
    QCOMPARE(m_servers.primary->requests().at(0).headers.value("user-agent"), QByteArray("Vesmira/0.1.2"));
    QCOMPARE(m_servers.fallback->requests().size(), 0);
}

void TestCoreDownloader::severalJobsFallBackAndCountEachOnce()
{
    // nestopia from the primary; gambatte only on the fallback; mgba a
    // placeholder page on the primary and missing on the fallback. Names that
    // are empty or not in the core table never become jobs.
    m_servers.primary->setResponse(CoreServers::archivePath(nestopia), 200,
                                   CoreServers::archiveOf(nestopia, fakeLibrary));
    m_servers.fallback->setResponse(CoreServers::archivePath(gambatte), 200,
                                    CoreServers::archiveOf(gambatte, fakeLibrary));
    m_servers.primary->setResponse(CoreServers::archivePath(mgba), 200, "<html>soon</html>");
    const QString dir = m_root->filePath("cores");
    run(dir, {nestopia, "", gambatte, "../../etc/passwd", mgba});

    QCOMPARE(m_finished->at(0), (QList<QVariant>{2, 1}));
    QCOMPARE(pairs(*m_progress), (QList<QPair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
    QCOMPARE(texts(*m_status),
             (QStringList{"Downloading cores\u2026", downloading(nestopia), downloading(gambatte),
                          downloading(gambatte), downloading(mgba), downloading(mgba)}));
    QCOMPARE(test::entriesBelow(dir), (QStringList{gambatte, nestopia}));
    QCOMPARE(m_servers.primary->requests().size(), 3);
    QCOMPARE(m_servers.fallback->requests().size(), 2);
}

void TestCoreDownloader::everythingPresentFinishesAtOnce()
{
    const QString dir = m_root->filePath("cores");
    QDir().mkpath(dir);
    for (const QString& name : coresources::coreFileNames()) {
        QFile file(dir + "/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    m_downloader->downloadMissing(dir);

    QCOMPARE(texts(*m_status), QStringList{"All cores are already installed"});
    QCOMPARE(m_finished->size(), 1);
    QCOMPARE(m_finished->at(0), (QList<QVariant>{0, 0}));
    QCOMPARE(m_progress->size(), 0);
    QCOMPARE(m_servers.primary->requests().size(), 0);
}

void TestCoreDownloader::callWhileBusyIsIgnored()
{
    Response slow = reply(200, CoreServers::archiveOf(nestopia, fakeLibrary));
    slow.delayMs = 300;
    m_servers.primary->setResponse(CoreServers::archivePath(nestopia), slow);
    const QString dir = m_root->filePath("cores");
    m_downloader->downloadNamed(dir, {nestopia});
    m_downloader->downloadNamed(dir, {gambatte});
    m_downloader->downloadMissing(dir);
    QTRY_COMPARE_WITH_TIMEOUT(m_finished->size(), 1, 20000);

    QCOMPARE(m_finished->at(0), (QList<QVariant>{1, 0}));
    QCOMPARE(m_progress->size(), 2);
    QCOMPARE(test::entriesBelow(dir), QStringList{nestopia});
    // Idle again: the next call is served.
    m_servers.primary->setResponse(CoreServers::archivePath(gambatte), 200,
                                   CoreServers::archiveOf(gambatte, fakeLibrary));
    run(dir, {gambatte});
    QTRY_COMPARE(m_finished->size(), 2);
    QCOMPARE(m_finished->at(1), (QList<QVariant>{1, 0}));
}

void TestCoreDownloader::failedDownloadLeavesNothing_data()
{
    QTest::addColumn<Response>("primary");
    QTest::addColumn<Response>("fallback");

    const Response notFound = reply(404, "not found");
    const Response placeholder = reply(200, QByteArray(63, 'x'));
    Response hang;
    hang.hang = true;
    Response stall = reply(200, CoreServers::archiveOf(nestopia, fakeLibrary));
    stall.hangAfterBytes = 100;

    QTest::newRow("404 on both hosts") << notFound << notFound;
    QTest::newRow("bodies under 64 bytes") << placeholder << placeholder;
    QTest::newRow("archive without the core")
        << reply(200, CoreServers::archiveOf(gambatte, fakeLibrary)) << notFound;
    QTest::newRow("core only in a sub-folder")
        << reply(200, CoreServers::archiveOf("cores/" + nestopia, fakeLibrary)) << notFound;
    QTest::newRow("damaged archive") << reply(200, QByteArray("PK\x03\x04").append(QByteArray(200, '\x11')))
                                     << notFound;
    QTest::newRow("archive cut off") << reply(200, CoreServers::archiveOf(nestopia, fakeLibrary).left(2000))
                                     << notFound;
    QTest::newRow("servers that never answer or stall") << hang << stall;
    QTest::newRow("archive over the size limit")
        << reply(200, CoreServers::archiveOf(nestopia, bigLibrary)) << notFound;
    // Without a length only the growing body shows the size.
    Response chunked = reply(200, CoreServers::archiveOf(nestopia, bigLibrary));
    chunked.framing = Response::Framing::Chunked;
    Response untilClose = chunked;
    untilClose.framing = Response::Framing::UntilClose;
    QTest::newRow("archive over the size limit, chunked") << chunked << notFound;
    QTest::newRow("archive over the size limit, ended by closing") << untilClose << notFound;
    // A few KiB that unpack to more than any core needs.
    test::ZipWriter bomb;
    bomb.addDeflated(nestopia.toUtf8(), fakeLibrary);
    for (int i = 0; i < 10; ++i)
        bomb.addDeflated(QStringLiteral("zeros%1.bin").arg(i).toUtf8(), QByteArray(30 * 1024, '\0'));
    QTest::newRow("archive that unpacks beyond the bound") << reply(200, bomb.bytes()) << notFound;
    // A byte now and then keeps a connection alive, not the download.
    Response drip = reply(200, CoreServers::archiveOf(nestopia, fakeLibrary));
    drip.framing = Response::Framing::UntilClose;
    drip.dripMs = 50;
    QTest::newRow("servers that drip") << drip << drip;
}

void TestCoreDownloader::failedDownloadLeavesNothing()
{
    QFETCH(Response, primary);
    QFETCH(Response, fallback);
    m_servers.primary->setResponse(CoreServers::archivePath(nestopia), primary);
    m_servers.fallback->setResponse(CoreServers::archivePath(nestopia), fallback);
    const QString dir = m_root->filePath("cores");
    m_downloader->setArchiveLimit(archiveLimit);
    m_downloader->setUnpackLimit(unpackLimit);
    run(dir, {nestopia}, 500);

    QCOMPARE(m_finished->at(0), (QList<QVariant>{0, 1}));
    QCOMPARE(pairs(*m_progress), (QList<QPair<int, int>>{{0, 1}, {1, 1}}));
    QCOMPARE(test::entriesBelow(dir), QStringList{});
}

void TestCoreDownloader::archiveThatCannotBeWrittenIsNotFetchedAgain()
{
    // The archive is written as it arrives; a full disk ends the job at once.
    m_servers.primary->setResponse(CoreServers::archivePath(nestopia), 200,
                                   CoreServers::archiveOf(nestopia, bigLibrary));
    m_servers.fallback->setResponse(CoreServers::archivePath(nestopia), 200,
                                    CoreServers::archiveOf(nestopia, bigLibrary));
    const QString dir = m_root->filePath("cores");
    {
        test::FileSizeLimit diskFull(16 * 1024);
        run(dir, {nestopia});
    }
    QCOMPARE(m_finished->at(0), (QList<QVariant>{0, 1}));
    QCOMPARE(m_servers.fallback->requests().size(), 0);
    QCOMPARE(test::entriesBelow(dir), QStringList{});
    QCOMPARE(m_entriesAtFinish, QStringList{"cores"});
}

void TestCoreDownloader::redirectOffTheMachineIsNotFollowed()
{
    // Plain http is allowed to this machine only, also after a redirect.
    test::HttpsTestServer plain(test::HttpsTestServer::Scheme::Http);
    QVERIFY2(plain.start(), qPrintable(plain.errorString()));
    QUrl elsewhere = plain.url("/elsewhere.zip");
    elsewhere.setHost("0.0.0.0"); // reaches this server, yet is no loopback address
    plain.setRedirect(CoreServers::archivePath(nestopia), elsewhere);
    plain.setResponse("/elsewhere.zip", 200, CoreServers::archiveOf(nestopia, fakeLibrary));
    m_downloader->setSources(coresources::baseUrls({plain.url("/").toString()}));
    const QString dir = m_root->filePath("cores");
    run(dir, {nestopia});

    QCOMPARE(m_finished->at(0), (QList<QVariant>{0, 1}));
    QCOMPARE(plain.requests().size(), 1);
    QCOMPARE(plain.requests().at(0).path, CoreServers::archivePath(nestopia));
    QCOMPARE(test::entriesBelow(dir), QStringList{});
}

void TestCoreDownloader::leftoversOfAnInterruptedInstallAreRemoved()
{
    // What a kill in the middle of an install leaves: a staging folder with
    // the archive, and one whose install had not yet taken its lock.
    const QString dir = m_root->filePath("cores");
    QVERIFY(QDir().mkpath(dir + "/.download-Ab12Cd/unpacked"));
    QVERIFY(test::writeFile(dir + "/.download-Ab12Cd/.lock", ""));
    QVERIFY(test::writeFile(dir + "/.download-Ab12Cd/nestopia_libretro.so.zip", QByteArray(300000, 'z')));
    QVERIFY(QDir().mkpath(dir + "/.download-Ef34Gh"));
    // An install still running holds its lock; names that are not ours, and
    // links, are left alone.
    QVERIFY(QDir().mkpath(dir + "/.download-Ij56Kl"));
    QVERIFY(test::writeFile(dir + "/.download-Ij56Kl/.lock", ""));
    QFile running(dir + "/.download-Ij56Kl/.lock");
    QVERIFY(running.open(QIODevice::ReadWrite));
    QCOMPARE(::flock(running.handle(), LOCK_EX | LOCK_NB), 0);
    QVERIFY(QDir().mkpath(dir + "/.download-notes"));
    QVERIFY(QDir().mkpath(m_root->filePath("elsewhere")));
    QVERIFY(test::writeFile(m_root->filePath("elsewhere/keep.txt"), "kept"));
    QVERIFY(QFile::link(m_root->filePath("elsewhere"), dir + "/.download-Mn78Op"));
    QVERIFY(test::writeFile(dir + "/" + gambatte, fakeLibrary));

    run(dir, {gambatte});
    QCOMPARE(m_finished->at(0), (QList<QVariant>{0, 0}));
    QCOMPARE(test::entriesBelow(dir), (QStringList{".download-Ij56Kl", ".download-Ij56Kl/.lock",
                                                   ".download-Mn78Op", ".download-notes", gambatte}));
    QCOMPARE(test::readFile(m_root->filePath("elsewhere/keep.txt")), QByteArray("kept"));
}

VESMIRA_TEST_MAIN(TestCoreDownloader)
#include "tst_coredownloader.moc"
