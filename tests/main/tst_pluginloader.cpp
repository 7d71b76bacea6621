/*
 * Exercises loadFeaturePluginsFrom on a folder of mixed files and on a folder that does not exist.
 * Each test installs keepWarnings around the load, so warnings land in a file-level list while
 * other messages pass on to the earlier handler. The tests then compare the returned names, the
 * collected warnings and the library controller's missing-core count. The list is emptied before
 * each test, and the handler is put back before anything is checked.
 */
#include "main/pluginloader.h"

#include "app/librarycontroller.h"
#include "play/emulationcontroller.h"
#include "support/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QTemporaryDir>

using namespace vesmira;

namespace {

QStringList warnings;
// At file level because a Qt message handler is a plain function pointer and cannot carry captured
// state.
QtMessageHandler previousHandler = nullptr;

void keepWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg)
        warnings << message;
    else if (previousHandler)
        previousHandler(type, context, message);
}

const QString shippedCores = QStringLiteral(VESMIRA_BIN_DIR "/plugins/libVesmiraPluginCores.so");

} // namespace

class TestPluginLoader : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A skip here, in initTestCase, skips the whole class, as the first test needs this file
        // to copy.
        if (!QFileInfo::exists(shippedCores))
            QSKIP("the launch plug-in is not built");
    }
    void init() { warnings.clear(); }

    void loadsInNameOrderAndWarnsForStrangers();
    void missingFolderLoadsNothing();
};

void TestPluginLoader::loadsInNameOrderAndWarnsForStrangers()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Listed by name ignoring case: A.txt, b-cores.so, c.TXT, d-gif.so;
    // hidden files and sub-folders are not looked at.
    for (const char* name : {"c.TXT", "A.txt", ".hidden.txt"}) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("plain text\n");
    }
    // A folder with a library's name: if it were tried as a plug-in, the count of two warnings
    // below would not hold.
    QVERIFY(QDir().mkpath(folder.filePath("sub.so")));
    QVERIFY(QFile::copy(shippedCores, folder.filePath("b-cores.so")));
    // A Qt plug-in of another kind: loaded, not attached, no warning.
    const QString gif = QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/imageformats/libqgif.so";
    // The copy fails where Qt's GIF plug-in is absent; the test then runs without that file and
    // expects the same results.
    const bool haveGif = QFile::copy(gif, folder.filePath("d-gif.so"));

    EmulationController emu;
    LibraryController library(&emu);
    // The zero before loading is what lets the later non-zero count show that a plug-in was
    // attached.
    QCOMPARE(library.missingCoreCount(), 0);

    previousHandler = qInstallMessageHandler(keepWarnings);
    const QStringList attached = loadFeaturePluginsFrom(folder.path(), &library, &emu);
    // Restored before the first check, since a failing QCOMPARE returns at once and would leave
    // the handler installed.
    qInstallMessageHandler(previousHandler);

    QCOMPARE(attached, QStringList{"cores"});
    // The launch service is attached: the controller now counts missing cores.
    QVERIFY(library.missingCoreCount() > 0);

    // One each for A.txt and c.TXT; the hidden file, the sub-folder and the GIF plug-in add none.
    QCOMPARE(warnings.size(), 2);
    QVERIFY2(warnings[0].startsWith("Plugin load failed \"A.txt\" \"") && warnings[0].endsWith('"'),
             qPrintable(warnings[0]));
    QVERIFY2(warnings[1].startsWith("Plugin load failed \"c.TXT\" \""), qPrintable(warnings[1]));
    if (!haveGif)
        qInfo("no image-format plug-in to stand for a foreign Qt plug-in");
}

void TestPluginLoader::missingFolderLoadsNothing()
{
    EmulationController emu;
    LibraryController library(&emu);
    previousHandler = qInstallMessageHandler(keepWarnings);
    const QStringList attached =
        loadFeaturePluginsFrom(vesmira::test::testRoot() + "/no-such-folder", &library, &emu);
    qInstallMessageHandler(previousHandler);
    QVERIFY(attached.isEmpty());
    QVERIFY(warnings.isEmpty());
    // Still zero, as nothing was attached to make the controller count cores.
    QCOMPARE(library.missingCoreCount(), 0);
}

VESMIRA_TEST_MAIN(TestPluginLoader)

#include "tst_pluginloader.moc"
