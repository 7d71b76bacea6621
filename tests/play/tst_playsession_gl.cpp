#include "foundation/paths.h"
#include "playtestsupport.h"
#include "support/rowinchild.h"

#include <QFile>

using namespace vesmira;
using namespace vesmira::test;

// Play sessions of the OpenGL test core under SDL's offscreen driver: on
// every way a session can end, the core's context is torn down in one order
// (context_destroy, unload and deinit with the context current, then the
// library closed) and only for what the core was given, and a core that
// faulted is never called again.
class PlaySessionGlTest : public QObject
{
    Q_OBJECT

    int romCounter = 0;

    bool start(PlaySession& session, const QByteArray& script, QString* romPath = nullptr)
    {
        const QString rom = writeGameScript(QStringLiteral("glgame%1.vtc").arg(++romCounter), script);
        if (romPath)
            *romPath = rom;
        return session.begin(fsPath(testCorePath("vesmira_testcore_gl")), fsPath(rom),
                             fsPath(paths::systemDir()), fsPath(paths::saveDir()), "nes");
    }

private slots:
    void initTestCase() { paths::ensureUserDirectories(); }

    void teardown_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<bool>("begins");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<bool>("batterySaved");
        const QString rejected = "Core rejected ROM: ";
        QTest::newRow("normal end") << QByteArray() << true << ""
                                    << QStringList{"loaded",         "reset current",  "destroy current",
                                                   "unload current", "deinit current", "close"}
                                    << true;
        QTest::newRow("game rejected after the OpenGL request")
            << QByteArray("reject=late\n") << false << rejected
            << QStringList{"loaded", "deinit current", "close"} << false;
        QTest::newRow("fault in loading after the OpenGL request")
            << QByteArray("fault=load_late\n") << false << rejected << QStringList{"loaded"} << false;
        QTest::newRow("fault in context_reset") << QByteArray("fault=context_reset\n") << false << rejected
                                                << QStringList{"loaded", "reset current"} << false;
        QTest::newRow("throw in context_reset")
            << QByteArray("fault=context_reset\nfault_kind=throw\n") << false << rejected
            << QStringList{"loaded", "reset current"} << false;
        // The battery save is the host's copy from after the frame before.
        QTest::newRow("fault in a frame")
            << QByteArray("fault=run\nfault_frame=2\n") << true
            << "The emulator core crashed while running this ROM. The game was ended."
            << QStringList{"loaded", "reset current"} << true;
        // A fault inside the graphics driver's code leaves the driver's locks
        // held: the context that driver call was made in is never used again,
        // so ending the game does not wait on them for ever.
        QTest::newRow("fault inside the graphics driver in a frame")
            << QByteArray("bad_buffer=gl_texture\nfault_frame=2\n") << true
            << "The emulator core crashed while running this ROM. The game was ended."
            << QStringList{"loaded", "reset current"} << true;
        // The battery save is written before the context goes, so a core
        // that faults in its teardown loses nothing.
        QTest::newRow("fault in context_destroy")
            << QByteArray("fault=context_destroy\n") << true << ""
            << QStringList{"loaded", "reset current", "destroy current"} << true;
    }
    void teardown()
    {
        QFETCH(QByteArray, script);
        QFETCH(bool, begins);
        QFETCH(QString, error);
        QFETCH(QStringList, events);
        QFETCH(bool, batterySaved);
        // Should a fault not be survived, it ends or holds only the row's child.
        if (script.contains("fault") || script.contains("bad_buffer"))
            VESMIRA_ROW_IN_CHILD();

        const QString logPath = testRoot() + QStringLiteral("/gl-teardown-%1.log").arg(romCounter + 1);
        qputenv("VESMIRA_TESTCORE_GL_LOG", QFile::encodeName(logPath));
        PlaySession session;
        ManualInput input;
        input.attach(session);
        {
            QString rom;
            QCOMPARE(start(session, "width=256\nheight=224\nsram=64\n" + script, &rom), begins);
            const QString srm = paths::saveDir() + "/nes/" + QFileInfo(rom).completeBaseName() + ".srm";
            if (begins) {
                for (int tick = 0; tick < 5 && input.tick(session, {}, 20); ++tick) {
                }
                session.end();
            }
            QVERIFY(!session.running());
            const QString lastError = QString::fromStdString(session.lastError());
            QVERIFY2(error.isEmpty() ? lastError.isEmpty() : lastError.startsWith(error),
                     qPrintable(lastError));
            QCOMPARE(QFile::exists(srm), batterySaved);
        }
        qunsetenv("VESMIRA_TESTCORE_GL_LOG");
        QFile log(logPath);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts), events);

        // The process lives on and the same core plays the next game, in the
        // same session as the program plays every game.
        QVERIFY2(start(session, "width=256\nheight=224\n"), session.lastError().c_str());
        QVERIFY(session.lastError().empty());
        QVERIFY(input.tick(session, {}, 16));
        QVERIFY(input.tick(session, {}, 16));
        QCOMPARE(int(session.framesRun()), 2);
        session.end();
        QVERIFY(session.lastError().empty());
    }
};

VESMIRA_TEST_MAIN(PlaySessionGlTest)
#include "tst_playsession_gl.moc"
