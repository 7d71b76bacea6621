// Qt Quick tests of the library view (sidebar, grid and list, cards, glyphs,
// details pane) against the real emulation and library controllers over a
// library generated in temporary per-user folders: ROMs of several systems,
// cover images beside some of them, a system whose BIOS is missing, and a
// save state.

#include "app/ilaunchservice.h"
#include "app/imetadataservice.h"
#include "app/librarycontroller.h"
#include "foundation/paths.h"
#include "library/gamelibrary.h"
#include "library/gamerecord.h"
#include "play/emulationcontroller.h"
#include "tests/qml/fixturesupport.h"
#include "tests/support/testenvironment.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest>

#include <memory>

using namespace vesmira;

namespace {

// Stands in for the launch plug-in: records what the view asks for and starts
// nothing, so a double click can be checked without running a core.
class LaunchRecorder : public ILaunchService
{
public:
    QStringList calls;

    void setCoresDir(const QString&) override {}
    bool fetchingCores() const override { return false; }
    int coreDone() const override { return 0; }
    int coreTotal() const override { return 0; }
    int missingCoreCount() const override { return 0; }
    bool launchGame(const QString& path, const QString& coreId, bool ignoreBios, const GameRecord&) override
    {
        calls << QStringLiteral("%1|%2|%3").arg(path, coreId, ignoreBios ? "true" : "false");
        return false;
    }
    void downloadMissingCores() override {}
    void downloadCore(const QString&) override {}
};

// Stands in for the metadata plug-in's progress only: lets a test switch the
// "looking up" state that the details pane shows.
class MetadataProgress : public IMetadataService
{
public:
    bool fetching = false;

    bool fetchingMetadata() const override { return fetching; }
    int metadataDone() const override { return 0; }
    int metadataTotal() const override { return fetching ? 1 : 0; }
    void fetchMissingMetadata(const QList<GameRecord>&) override {}
    void applyPending(GameLibrary*, GameListModel*, SelectedGame*) override {}
};

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A cover of one colour, larger than any card, so that sampled pixels show
// whether it was drawn and the decode size shows whether it was bounded.
void writeCover(const QString& path, const QColor& colour)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(600, 840, QImage::Format_RGB32);
    image.fill(colour);
    if (!image.save(path, "PNG"))
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

// What the tests reach as "fixture": the generated files and the recorders.
class LibraryFixture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString artefactDir READ artefactDir CONSTANT)
    Q_PROPERTY(QStringList launches READ launches NOTIFY launchesChanged)

public:
    LibraryFixture()
    {
        generateLibrary();
        m_emu = std::make_unique<EmulationController>();
        m_library = std::make_unique<LibraryController>(m_emu.get());
        m_library->attachLaunch(&m_launch);
        m_library->attachMetadata(&m_metadata);
        m_library->rescan();
        if (!QTest::qWaitFor([this] { return !m_library->scanning(); }, 30000))
            qFatal("the library scan did not finish");
    }

    ~LibraryFixture() override
    {
        m_library->attachLaunch(nullptr);
        m_library->attachMetadata(nullptr);
        m_library.reset();
        m_emu.reset();
    }

    LibraryController* library() { return m_library.get(); }
    EmulationController* emu() { return m_emu.get(); }

    QString artefactDir() const { return QStringLiteral(LIBRARYVIEW_ARTEFACT_DIR); }
    QStringList launches() const { return m_launch.calls; }

    // Absolute path of a generated ROM, relative to the ROM library folder.
    Q_INVOKABLE QString rom(const QString& relative) const { return paths::romsDir() + "/" + relative; }

    Q_INVOKABLE void clearLaunches()
    {
        m_launch.calls.clear();
        emit launchesChanged();
    }

    // What the metadata plug-in does with a result: store it, patch the
    // list's row and reload the selected game.
    Q_INVOKABLE void setMetadata(const QString& path, const QString& year, const QString& genre,
                                 const QString& developer)
    {
        GameMetadata details;
        details.path = path;
        details.year = year;
        details.genre = genre;
        details.developer = developer;
        m_library->gameLibrary().setMetadata(details);
        m_library->gameModel().updateMetadata(details);
        if (m_library->selectedPath() == path)
            m_library->selectedGame()->load(m_library->gameLibrary().gameByPath(path));
        emit m_library->selectedGameChanged();
    }

    Q_INVOKABLE void setLookingUp(bool fetching)
    {
        m_metadata.fetching = fetching;
        emit m_library->metadataProgressChanged();
    }

    // A click of `count` presses at one point of an item, as the window
    // system delivers it; each call is a click of its own.
    Q_INVOKABLE void clickRepeatedly(QQuickItem* item, qreal x, qreal y, int count)
    {
        m_clicker.click(item, x, y, count);
    }

    // What the launch plug-in reports when a session has started.
    Q_INVOKABLE void markPlayed(const QString& path) { m_library->markGamePlayed(path); }

    // The path would not fit the pane: a deep folder for one ROM.
    Q_INVOKABLE QString deepRom() const { return m_deepRom; }

signals:
    void launchesChanged();

private:
    void generateLibrary()
    {
        const QString roms = paths::romsDir();
        const QByteArray bytes(4096, '\x5a');
        const struct
        {
            const char* file;
            const char* cover; // colour of its cover, or none
        } games[] = {
            {"nes/Zelda (USA).nes", "#2a6fdb"}, {"nes/Metroid.nes", nullptr},
            {"nes/ice climber.nes", nullptr},   {"snes/Super Mario World (Europe).sfc", "#d9342b"},
            {"snes/F-Zero.sfc", nullptr},       {"gba/Golden Sun.gba", "#e0a21b"},
            {"genesis/Sonic.md", "#1fa35b"},    {"nds/Mario Kart DS.nds", nullptr},
        };
        for (const auto& game : games) {
            const QString path = roms + "/" + game.file;
            writeFile(path, bytes);
            if (game.cover) {
                const QFileInfo info(path);
                writeCover(info.absolutePath() + "/covers/" + info.completeBaseName() + ".png",
                           QColor(game.cover));
            }
        }
        m_deepRom = roms + "/gba/" + QString("a-rather-long-folder-name-for-testing/").repeated(4) +
                    "Advance Wars (Europe) (En,Fr,De).gba";
        writeFile(m_deepRom, bytes);
        // One save state of the NES game.
        writeFile(paths::gameStatesDir("nes", "Zelda (USA)") + "/nestopia_libretro/slot1.state",
                  QByteArray("state"));
    }

    LaunchRecorder m_launch;
    MetadataProgress m_metadata;
    std::unique_ptr<EmulationController> m_emu;
    std::unique_ptr<LibraryController> m_library;
    QString m_deepRom;
    test::RepeatedClicker m_clicker;
};

class LibraryViewSetup : public QObject
{
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        vesmira::test::applyApplicationIdentity();
        paths::ensureUserDirectories();
        m_fixture = std::make_unique<LibraryFixture>();
    }

    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/"));
        engine->rootContext()->setContextProperty("library", m_fixture->library());
        engine->rootContext()->setContextProperty("emu", m_fixture->emu());
        engine->rootContext()->setContextProperty("fixture", m_fixture.get());
    }

    void cleanupTestCase() { m_fixture.reset(); }

private:
    std::unique_ptr<LibraryFixture> m_fixture;
};

int main(int argc, char** argv)
{
    // Under a virtual X server the screenshots come from a real window
    // system; elsewhere the offscreen platform stands in.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    vesmira::test::initTestEnvironment();
    QDir().mkpath(QStringLiteral(LIBRARYVIEW_ARTEFACT_DIR));
    LibraryViewSetup setup;
    return quick_test_main_with_setup(argc, argv, "libraryview", QUICK_TEST_SOURCE_DIR, &setup);
}

#include "tst_libraryview.moc"
