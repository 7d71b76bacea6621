// Qt Quick tests of the start-up dialogs (splash screen, setup wizard, about
// and update dialogs) against the real application objects on temporary
// per-user folders: a small generated ROM library for the first scan, a
// folder of ROMs to import, and the update feed served by an HTTPS server on
// 127.0.0.1, and a real core playing a generated game while an update waits.
// Only the cover and metadata progress, which needs the network
// plug-ins, is driven by a stand-in.

#include "app/librarycontroller.h"
#include "app/updatechecker.h"
#include "foundation/appidentity.h"
#include "foundation/paths.h"
#include "play/emulationcontroller.h"
#include "tests/app/tst_updatechecker_fixture.h"
#include "tests/qml/fixturesupport.h"
#include "tests/support/qmlcontrollers.h"
#include "tests/support/romgenerator.h"
#include "tests/support/testenvironment.h"
#include "tests/support/writefaults.h"

#include <QDesktopServices>
#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSettings>
#include <QtQuickTest>

#include <memory>

using namespace vesmira;

// What the tests reach as "fixture".
class StartDialogsFixture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList openedUrls READ openedUrls NOTIFY openedUrlsChanged)
    Q_PROPERTY(QString artefactDir READ artefactDir CONSTANT)

public:
    StartDialogsFixture(LibraryController* library, EmulationController* emu) : m_library(library), m_emu(emu)
    {}

    bool startFeed() { return m_feed.start(); }

    QStringList openedUrls() const { return m_opened; }

    // Where the screenshots are kept.
    QString artefactDir() const
    {
        const QString dir = QStringLiteral(STARTDIALOGS_ARTEFACT_DIR);
        QDir().mkpath(dir);
        return dir;
    }

    // A folder of ROMs outside the library, as a user would pick it.
    Q_INVOKABLE QUrl incomingFolder() const
    {
        return QUrl::fromLocalFile(test::testRoot() + QStringLiteral("/incoming"));
    }

    // A ROM folder split by system, as users keep them: tree/alpha_gb and
    // tree/beta_nes, one game in each.
    Q_INVOKABLE QUrl folderTree() const
    {
        return QUrl::fromLocalFile(test::testRoot() + QStringLiteral("/tree"));
    }

    // A folder whose name holds what URLs and paths spell differently.
    Q_INVOKABLE QUrl oddFolder() const
    {
        return QUrl::fromLocalFile(test::testRoot() + QStringLiteral("/odd 100% #1? \u00dc"));
    }

    // A folder with a sub-folder that nobody may list, once the test obeys
    // file permissions.
    Q_INVOKABLE QUrl lockedFolder() const
    {
        return QUrl::fromLocalFile(test::testRoot() + QStringLiteral("/locked"));
    }

    // Root lists any folder: while on, the GUI thread and the threads it
    // starts (the folder listing's among them) obey file permissions.
    Q_INVOKABLE void obeyFilePermissions(bool on)
    {
        if (on)
            m_obey = std::make_unique<test::ObeyFilePermissions>();
        else
            m_obey.reset();
    }

    // A folder made afresh, with a sub-folder when `filled`, for a test
    // that changes it while it is shown.
    Q_INVOKABLE QUrl freshFolder(bool filled) const
    {
        const QString path = test::testRoot() + QStringLiteral("/changing");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(path).removeRecursively();
        if (!QDir().mkpath(filled ? path + QStringLiteral("/inside") : path))
            return {};
        return QUrl::fromLocalFile(path);
    }

    // Locks the folder against everyone ("lock") or removes it ("remove"),
    // as another program might while it is shown.
    Q_INVOKABLE bool changeFolder(const QUrl& folder, const QString& how) const
    {
        const QString path = folder.toLocalFile();
        return how == QLatin1String("lock") ? QFile::setPermissions(path, {})
                                            : QDir(path).removeRecursively();
    }

    // A folder whose name is as long as a file system allows.
    Q_INVOKABLE QUrl longFolder() const
    {
        return QUrl::fromLocalFile(test::testRoot() + QLatin1Char('/') + QString(250, QLatin1Char('L')));
    }

    // A folder whose name runs over five lines.
    Q_INVOKABLE QUrl linedFolder() const
    {
        return QUrl::fromLocalFile(test::testRoot() + QStringLiteral("/first\nsecond\nthird\nfourth\nfifth"));
    }

    // A BIOS file as the user would copy it into the system folder.
    Q_INVOKABLE bool writeSystemFile(const QString& name) const
    {
        return test::writeRom(paths::systemDir() + QLatin1Char('/') + name, QByteArray("bios"));
    }

    Q_INVOKABLE void setCovers(bool fetching, int done, int total)
    {
        m_progress.setCovers(fetching, done, total);
    }

    Q_INVOKABLE void announceCoverRuns(bool on) { m_progress.setAnnounceCoverRuns(on); }

    Q_INVOKABLE void setMetadata(bool fetching, int done, int total)
    {
        m_progress.setMetadata(fetching, done, total);
    }

    // Publishes version 0.2.0 with `notes`. `payload` says what the feed
    // offers: "none" (no address at all), "complete" (a payload that arrives
    // whole with its digest) or "stalled" (one that never finishes).
    Q_INVOKABLE void publishUpdate(const QString& notes, const QString& payload)
    {
        QJsonObject feed{{"version", "0.2.0"}, {"notes", notes}};
        const QByteArray bytes(64 * 1024, 'u');
        if (payload == QLatin1String("complete")) {
            m_feed.server.setResponse(QStringLiteral("/Vesmira-0.2.0.bin"), 200, bytes);
            feed.insert("url", m_feed.server.url(QStringLiteral("/Vesmira-0.2.0.bin")).toString());
            feed.insert("sha256", test::sha256Hex(bytes));
        } else if (payload == QLatin1String("stalled")) {
            test::HttpsTestServer::Response stalled;
            stalled.body = bytes;
            stalled.hangAfterBytes = bytes.size() / 4;
            m_feed.server.setResponse(QStringLiteral("/Vesmira-0.2.0-stalled.bin"), stalled);
            feed.insert("url", m_feed.server.url(QStringLiteral("/Vesmira-0.2.0-stalled.bin")).toString());
            feed.insert("sha256", test::sha256Hex(bytes));
        }
        m_feed.publish(feed);
    }

    // Plays a generated NES game with the real core; false when the test
    // cores are not installed or the launch fails.
    Q_INVOKABLE bool startGame() { return test::playGeneratedNesGame(m_emu); }

    Q_INVOKABLE void stopGame() { m_emu->stop(); }

    Q_INVOKABLE QVariant setting(const QString& key) const
    {
        return QSettings(appidentity::organization(), appidentity::application()).value(key);
    }

    Q_INVOKABLE void removeSetting(const QString& key)
    {
        QSettings(appidentity::organization(), appidentity::application()).remove(key);
    }

public slots:
    // Stands in for the desktop's browser.
    void openUrl(const QUrl& url)
    {
        m_opened << url.toString();
        emit openedUrlsChanged();
    }

signals:
    void openedUrlsChanged();

private:
    LibraryController* m_library;
    EmulationController* m_emu;
    test::ProgressStandIn m_progress{m_library};
    test::UpdateServer m_feed;
    QStringList m_opened;
    std::unique_ptr<test::ObeyFilePermissions> m_obey;
};

class StartDialogsSetup : public QObject
{
    Q_OBJECT
public:
    StartDialogsSetup() { test::initTestEnvironment(); }

public slots:
    void applicationAvailable() { test::applyApplicationIdentity(); }

    void qmlEngineAvailable(QQmlEngine* engine)
    {
        if (!m_controllers.created()) {
            writeRoms();
            m_controllers.create();
            m_fixture = std::make_unique<StartDialogsFixture>(m_controllers.library(), m_controllers.emu());
            if (!m_fixture->startFeed())
                qFatal("the update feed server did not start");
            m_updates = std::make_unique<UpdateChecker>();
            m_updates->setEmulationController(m_controllers.emu());
            QDesktopServices::setUrlHandler(QStringLiteral("https"), m_fixture.get(), "openUrl");
        }
        m_controllers.publish(engine);
        QQmlContext* context = engine->rootContext();
        context->setContextProperty(QStringLiteral("updates"), m_updates.get());
        context->setContextProperty(QStringLiteral("fixture"), m_fixture.get());
    }

    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        // So that the test folders can go, whoever runs the tests.
        for (const QString name : {"/locked", "/changing"})
            QFile::setPermissions(test::testRoot() + name,
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_updates.reset();
        m_fixture.reset();
        m_controllers.reset();
    }

private:
    // Three games already in the ROM library folder for the first scan, two
    // more in a folder outside it for the wizard's import, and a folder tree
    // for the folder chooser.
    static void writeRoms()
    {
        const QString roms = paths::romsDir();
        const QString incoming = test::testRoot() + QStringLiteral("/incoming");
        const struct
        {
            QString path;
            QByteArray bytes;
        } files[] = {
            {roms + "/nes/Pixel Knight.nes", test::makeNesRom(false)},
            {roms + "/gb/Pocket Quest.gb", test::makeGameBoyRom(false)},
            {roms + "/gba/Star Lane.gba", test::makeGbaRom(false)},
            {incoming + "/Battery Tale.gb", test::makeGameBoyRom(true)},
            {incoming + "/Cave Runner.nes", test::makeNesRom(true)},
            {test::testRoot() + "/tree/alpha_gb/Alpha Trail.gb", test::makeGameBoyRom(false)},
            {test::testRoot() + "/tree/beta_nes/Beta Run.nes", test::makeNesRom(false)},
            {test::testRoot() + "/odd 100% #1? \u00dc/Gamma Path.gb", test::makeGameBoyRom(false)},
        };
        for (const auto& file : files) {
            if (!test::writeRom(file.path, file.bytes))
                qFatal("cannot write %s", qPrintable(file.path));
        }
        const QString locked = test::testRoot() + QStringLiteral("/locked");
        if (!QDir().mkpath(locked + QStringLiteral("/inside")) || !QFile::setPermissions(locked, {}) ||
            !QDir().mkpath(test::testRoot() + QLatin1Char('/') + QString(250, QLatin1Char('L'))) ||
            !QDir().mkpath(test::testRoot() + QStringLiteral("/first\nsecond\nthird\nfourth\nfifth")))
            qFatal("cannot make the chooser's folders");
    }

    test::QmlControllers m_controllers;
    std::unique_ptr<StartDialogsFixture> m_fixture;
    std::unique_ptr<UpdateChecker> m_updates;
};

QUICK_TEST_MAIN_WITH_SETUP(startdialogs, StartDialogsSetup)

#include "tst_startdialogs.moc"
