#include "app/librarycontroller.h"
#include "app/updatechecker.h"
#include "foundation/paths.h"
#include "host/inputbindings.h"
#include "library/bios.h"
#include "play/emulationcontroller.h"
#include "support/qmlcontrollers.h"
#include "support/romgenerator.h"
#include "support/testenvironment.h"
#include "tests/app/recordingservices.h"
#include "tests/qml/fixturesupport.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QtQuickTest>

#include <memory>

using namespace vesmira;

// Drops files on a window the way a file manager does: enter, move, drop.
class Dropper : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE bool dropUrls(QObject* target, const QVariantList& urls, qreal x, qreal y)
    {
        auto* window = qobject_cast<QQuickWindow*>(target);
        if (!window)
            return false;
        QList<QUrl> list;
        for (const QVariant& url : urls)
            list << url.toUrl();
        QMimeData mime;
        if (!list.isEmpty())
            mime.setUrls(list);
        else
            mime.setText(QStringLiteral("just text"));
        const QPoint pos{int(x), int(y)};
        QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        QDragMoveEvent move(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &move);
        QDropEvent drop(QPointF(pos), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &drop);
        return drop.isAccepted();
    }
};

// The launch plug-in as far as the window sees it: a game of a system whose
// BIOS the system folder lacks is asked about first, as the plug-in asks;
// every launch is recorded, and none starts.
class AskingLaunch : public test::RecordingLaunch
{
public:
    explicit AskingLaunch(LibraryController* library) : m_library(library) {}

    bool launchGame(const QString& path, const QString& coreId, bool ignoreBios,
                    const GameRecord& game) override
    {
        const bool started = RecordingLaunch::launchGame(path, coreId, ignoreBios, game);
        if (!ignoreBios && bios::missing(game.system)) {
            emit m_library->confirmLaunch(path, coreId, bios::warning(game.system));
            return false;
        }
        return started;
    }

private:
    LibraryController* m_library;
};

// What the tests reach as "fixture": the plug-ins' progress and launches,
// played by stand-ins, and a real game on the real NES core.
class MainWindowFixture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList launches READ launches NOTIFY launchesChanged)

public:
    MainWindowFixture(LibraryController* library, EmulationController* emu)
        : m_library(library), m_emu(emu), m_launch(library)
    {
        m_launch.fetching = false;
        m_launch.done = m_launch.total = m_launch.missing = 0;
        m_launch.launchResult = false;
        m_library->attachLaunch(&m_launch);
    }
    ~MainWindowFixture() override { m_library->attachLaunch(nullptr); }

    QStringList launches() const { return m_launch.calls.filter(QStringLiteral("launchGame")); }

    Q_INVOKABLE void setCores(bool fetching, int done, int total)
    {
        m_launch.fetching = fetching;
        m_launch.done = done;
        m_launch.total = total;
        emit m_library->coreProgressChanged();
    }

    Q_INVOKABLE void setCovers(bool fetching, int done, int total)
    {
        m_progress.setCovers(fetching, done, total);
    }

    Q_INVOKABLE void setMetadata(bool fetching, int done, int total)
    {
        m_progress.setMetadata(fetching, done, total);
    }

    Q_INVOKABLE void clearLaunches()
    {
        m_launch.calls.clear();
        emit launchesChanged();
    }

    // The run's temporary root, a folder of folders.
    Q_INVOKABLE QUrl testFolder() const { return QUrl::fromLocalFile(test::testRoot()); }

    // Plays a generated NES game on the real core; false without the test cores.
    Q_INVOKABLE bool startGame() { return test::playGeneratedNesGame(m_emu); }

    // Writes a game of a system that needs a BIOS into the library's ROM
    // folder (found by the next scan) and returns its path; the system
    // folder holds no BIOS.
    Q_INVOKABLE QString writeBiosGame() const
    {
        const QString path = paths::romsDir() + QStringLiteral("/nds/Bios Quest.nds");
        return test::writeRom(path, QByteArray(4096, '\x5a')) ? path : QString();
    }

    // A click of `count` presses at one point of an item, as the window
    // system delivers it; each call is a click of its own.
    Q_INVOKABLE void clickRepeatedly(QQuickItem* item, qreal x, qreal y, int count)
    {
        m_clicker.click(item, x, y, count);
    }

signals:
    void launchesChanged();

private:
    LibraryController* m_library;
    EmulationController* m_emu;
    AskingLaunch m_launch;
    test::ProgressStandIn m_progress{m_library};
    test::RepeatedClicker m_clicker;
};

// Runs the main window's Qt Quick tests against the real application
// objects on temporary per-user folders, with ROMs generated for the run.
class MainWindowTestSetup : public QObject
{
    Q_OBJECT
public:
    MainWindowTestSetup()
    {
        test::initTestEnvironment();
        // No feed address at all: a manual check fails at once, offline.
        qunsetenv("VESMIRA_UPDATE_FEED");
    }

public slots:
    void applicationAvailable() { test::applyApplicationIdentity(); }

    void qmlEngineAvailable(QQmlEngine* engine)
    {
        if (!m_controllers.created()) {
            m_controllers.create(test::QmlControllers::Bindings::With);
            m_fixture = std::make_unique<MainWindowFixture>(m_controllers.library(), m_controllers.emu());
            m_updates = std::make_unique<UpdateChecker>();
            writeRoms();
        }
        m_controllers.publish(engine);
        QQmlContext* context = engine->rootContext();
        context->setContextProperty(QStringLiteral("updates"), m_updates.get());
        context->setContextProperty(QStringLiteral("dropper"), &m_dropper);
        context->setContextProperty(QStringLiteral("romFiles"), m_roms);
        context->setContextProperty(QStringLiteral("fixture"), m_fixture.get());
    }

    void cleanupTestCase()
    {
        // Reverse order of construction, as the program does.
        m_updates.reset();
        m_fixture.reset();
        m_controllers.reset();
    }

private:
    void writeRoms()
    {
        const QString incoming = test::testRoot() + QStringLiteral("/incoming");
        const struct
        {
            const char* name;
            QByteArray bytes;
        } roms[] = {
            {"Pocket Quest.gb", test::makeGameBoyRom(false)},
            {"Battery Tale.gb", test::makeGameBoyRom(true)},
            {"Pixel Knight.nes", test::makeNesRom(false)},
        };
        for (const auto& rom : roms) {
            const QString path = incoming + QLatin1Char('/') + QLatin1String(rom.name);
            if (test::writeRom(path, rom.bytes))
                m_roms << QUrl::fromLocalFile(path);
        }
    }

    test::QmlControllers m_controllers;
    std::unique_ptr<MainWindowFixture> m_fixture;
    std::unique_ptr<UpdateChecker> m_updates;
    Dropper m_dropper;
    QVariantList m_roms;
};

QUICK_TEST_MAIN_WITH_SETUP(mainwindow, MainWindowTestSetup)

#include "tst_mainwindow.moc"
