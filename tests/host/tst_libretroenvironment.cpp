/*
 * Sends libretro environment requests to a LibretroHost the way a core would, and checks the
 * answer, the data written back and the effect on the host. Before each test, init() loads the
 * test core with a scripted game and fetches the environment callback from the core; the tests
 * then call that callback directly, and cleanup() unloads the core. Tests that need other options
 * or a fresh core unload and call play() again, which also renews the callback.
 */
#include "foundation/paths.h"
#include "host/libretrohost.h"
#include "host/sdlvideo.h"
#include "support/testcorefixture.h"
#include "support/testenvironment.h"

#include <QTemporaryDir>
#include <QtTest>

#include <SDL3/SDL_hints.h>
#include <SDL3/SDL_init.h>

using vesmira::LibretroHost;
using vesmira::paths::toFs;
using vesmira::test::loadedCoreSymbol;
using vesmira::test::testCorePath;
using vesmira::test::writeTestScript;

namespace {

// How a table row hands its data to the request.
enum DataKind { NoData, Bool, Unsigned, Quirks, Text };

// Marks data that the host must leave alone. It fits in 32 bits, so it survives the conversion to
// unsigned and compares equal when widened again.
constexpr quint64 kUntouched = 0xA5A5A5A5u;

// Collects info messages while installed as Qt's message handler. The lines are static because Qt
// takes a plain function with no place for a context pointer, so they are shared by all tests and
// must be cleared before use.
struct CapturedLog
{
    static inline QStringList lines;
    static void handler(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtInfoMsg)
            lines << text;
    }
};

} // namespace

class LibretroEnvironmentTest : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Declared after `dir`, so it is destroyed first, while the directories and the game file it
    // was given still exist.
    LibretroHost host;
    // Set by play(), from the core loaded at that moment.
    retro_environment_t environment = nullptr;

    // Loads the test core with a game that registers options in `form`.
    void play(const QByteArray& form = {})
    {
        QVERIFY(host.loadCore(toFs(testCorePath())));
        const QString rom = writeTestScript(dir.path(), "game.vtc", "options=" + form + "\n");
        QVERIFY(host.loadGame(toFs(rom)));
        // The core exports a function that returns the callback it received from the host, which
        // lets the tests make requests without running core code.
        auto hook = loadedCoreSymbol<retro_environment_t (*)()>(testCorePath(), "testcore_environment");
        QVERIFY(hook);
        environment = hook();
        QVERIFY(environment);
    }

    // Asks for an option as a core would and returns its value, or a null string if there is none.
    // The request starts with "stale" so that a host which answers false without clearing the
    // value is caught: the answer and the value then disagree, and the text returned matches no
    // expected value. QString() compares equal to an empty string, so callers can't tell a missing
    // option from an empty one.
    QString variable(const char* key)
    {
        retro_variable request{key, "stale"};
        const bool found = environment(RETRO_ENVIRONMENT_GET_VARIABLE, &request);
        if (found != (request.value != nullptr))
            return QStringLiteral("<answer and value disagree>");
        return found ? QString::fromUtf8(request.value) : QString();
    }

private slots:
    void init()
    {
        // Comes before play() so that the directories are already in place while the core and game
        // load.
        host.setDirectories(toFs(dir.path() + "/system"), toFs(dir.path() + "/saves"));
        play();
    }

    void cleanup() { host.unload(); }

    void requestTable_data()
    {
        // `input` is what the data holds before the call and `output` what it must hold
        // afterwards. For NoData rows a null pointer is passed and only the answer is checked, so
        // their output stays empty.
        QTest::addColumn<unsigned>("command");
        QTest::addColumn<int>("kind");
        QTest::addColumn<quint64>("input");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QVariant>("output");
        const QVariant untouched = QVariant::fromValue(kUntouched);
        // Qt Test requires each streamed value to have exactly the type of its column. The
        // parameter types here convert the enumerators and plain literals first.
        auto row = [](const char* name, unsigned command, int kind, quint64 input, bool answer,
                      const QVariant& output) {
            QTest::newRow(name) << command << kind << input << answer << output;
        };
        const QString system = dir.path() + "/system", saves = dir.path() + "/saves";

        row("SET_MESSAGE", RETRO_ENVIRONMENT_SET_MESSAGE, NoData, 0, true, {});
        row("SET_PERFORMANCE_LEVEL", RETRO_ENVIRONMENT_SET_PERFORMANCE_LEVEL, NoData, 0, true, {});
        row("GET_CAN_DUPE", RETRO_ENVIRONMENT_GET_CAN_DUPE, Bool, 0, true, quint64(1));
        row("GET_SYSTEM_DIRECTORY", RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY, Text, 0, true, system);
        row("GET_CORE_ASSETS_DIRECTORY", RETRO_ENVIRONMENT_GET_CORE_ASSETS_DIRECTORY, Text, 0, true, system);
        row("GET_SAVE_DIRECTORY", RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY, Text, 0, true, saves);
        row("GET_SYSTEM_DIRECTORY, no data", RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY, NoData, 0, true, {});
        row("SET_PIXEL_FORMAT RGB565", RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, Unsigned, 2, true, quint64(2));
        // A refused format leaves the core's own value in place, so 3 goes in and 3 comes out.
        row("SET_PIXEL_FORMAT 3", RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, Unsigned, 3, false, quint64(3));
        row("SET_PIXEL_FORMAT, no data", RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, NoData, 0, false, {});
        row("SET_INPUT_DESCRIPTORS", RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS, NoData, 0, true, {});
        row("SET_HW_RENDER, no data", RETRO_ENVIRONMENT_SET_HW_RENDER, NoData, 0, false, {});
        row("GET_VARIABLE, no data", RETRO_ENVIRONMENT_GET_VARIABLE, NoData, 0, false, {});
        row("SET_VARIABLES, no data", RETRO_ENVIRONMENT_SET_VARIABLES, NoData, 0, true, {});
        // Starts as true, so the expected 0 shows that the host really wrote false. The language
        // and savestate rows likewise start from 7 and 9, to tell a written 0 from an untouched
        // one.
        row("GET_VARIABLE_UPDATE", RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE, Bool, 1, true, quint64(0));
        row("SET_SUPPORT_NO_GAME", RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME, NoData, 0, true, {});
        row("GET_LOG_INTERFACE, no data", RETRO_ENVIRONMENT_GET_LOG_INTERFACE, NoData, 0, true, {});
        row("SET_SYSTEM_AV_INFO, no data", RETRO_ENVIRONMENT_SET_SYSTEM_AV_INFO, NoData, 0, true, {});
        row("SET_SUBSYSTEM_INFO", RETRO_ENVIRONMENT_SET_SUBSYSTEM_INFO, NoData, 0, true, {});
        row("SET_CONTROLLER_INFO", RETRO_ENVIRONMENT_SET_CONTROLLER_INFO, NoData, 0, true, {});
        row("SET_GEOMETRY, no data", RETRO_ENVIRONMENT_SET_GEOMETRY, NoData, 0, true, {});
        row("GET_LANGUAGE", RETRO_ENVIRONMENT_GET_LANGUAGE, Unsigned, 7, true, quint64(0));
        // With all 64 bits set on the way in, only the lowest four may come back.
        row("SET_SERIALIZATION_QUIRKS", RETRO_ENVIRONMENT_SET_SERIALIZATION_QUIRKS, Quirks, ~0ull, true,
            quint64(0xF));
        row("GET_CORE_OPTIONS_VERSION", RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION, Unsigned, 0, true,
            quint64(2));
        row("SET_CORE_OPTIONS, no data", RETRO_ENVIRONMENT_SET_CORE_OPTIONS, NoData, 0, true, {});
        row("SET_CORE_OPTIONS_INTL, no data", RETRO_ENVIRONMENT_SET_CORE_OPTIONS_INTL, NoData, 0, true, {});
        row("SET_CORE_OPTIONS_DISPLAY", RETRO_ENVIRONMENT_SET_CORE_OPTIONS_DISPLAY, NoData, 0, true, {});
        row("GET_PREFERRED_HW_RENDER", RETRO_ENVIRONMENT_GET_PREFERRED_HW_RENDER, Unsigned, 0, true,
            quint64(3));
        row("SET_MESSAGE_EXT", RETRO_ENVIRONMENT_SET_MESSAGE_EXT, NoData, 0, true, {});
        row("SET_CORE_OPTIONS_V2, no data", RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2, NoData, 0, false, {});
        row("SET_CORE_OPTIONS_V2_INTL, no data", RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2_INTL, NoData, 0, false,
            {});
        row("SET_MEMORY_MAPS", RETRO_ENVIRONMENT_SET_MEMORY_MAPS, NoData, 0, true, {});
        row("SET_SUPPORT_ACHIEVEMENTS", RETRO_ENVIRONMENT_SET_SUPPORT_ACHIEVEMENTS, NoData, 0, true, {});
        row("GET_INPUT_BITMASKS", RETRO_ENVIRONMENT_GET_INPUT_BITMASKS, Bool, 0, true, quint64(1));
        row("GET_SAVESTATE_CONTEXT", RETRO_ENVIRONMENT_GET_SAVESTATE_CONTEXT, Unsigned, 9, true, quint64(0));
        // Experimental requests count only with their flag.
        row("GET_INPUT_BITMASKS without flag", 51, Bool, kUntouched, false, untouched);
        // 36 and 51 are the numbers of SET_MEMORY_MAPS and GET_INPUT_BITMASKS without the
        // experimental bit 0x10000. With it, both are served in the rows above.
        row("SET_MEMORY_MAPS without flag", 36, NoData, 0, false, {});
        // Not served: false, data untouched.
        for (unsigned command : {1u, 2u, 12u, 13u, 19u, 21u, 22u, 23u, 24u, 28u, 33u, 38u, 57u, 59u, 61u, 66u,
                                 70u, 0x10000u | 99u}) {
            // The number becomes part of the row name, which keeps the names distinct and shows
            // the failing command.
            QTest::addRow("unserved %u", command)
                << command << int(Unsigned) << kUntouched << false << untouched;
        }
    }

    void requestTable()
    {
        QFETCH(unsigned, command);
        QFETCH(int, kind);
        QFETCH(quint64, input);
        QFETCH(bool, answer);
        QFETCH(QVariant, output);

        // One variable for each kind of data, all loaded from `input`; the switch picks the one
        // whose address is passed. NoData matches no case and leaves the pointer null.
        bool flag = input != 0;
        unsigned number = unsigned(input);
        uint64_t quirks = input;
        const char* text = "untouched";
        void* data = nullptr;
        switch (kind) {
        case Bool:
            data = &flag;
            break;
        case Unsigned:
            data = &number;
            break;
        case Quirks:
            data = &quirks;
            break;
        case Text:
            // The host writes a pointer, not characters: `text` itself is replaced, and the text
            // it then points to must still be valid when it is compared below.
            data = &text;
            break;
        }
        QCOMPARE(environment(command, data), answer);
        switch (kind) {
        case Bool:
            // A bool can't hold the marker: 0xA5A5A5A5 becomes true on the way in. Untouched
            // therefore means that the flag still equals input != 0, not that it equals the
            // marker.
            if (output.toULongLong() == kUntouched)
                QCOMPARE(quint64(flag), quint64(input != 0));
            else
                QCOMPARE(quint64(flag), output.toULongLong());
            break;
        case Unsigned:
            QCOMPARE(quint64(number), output.toULongLong());
            break;
        case Quirks:
            QCOMPARE(quint64(quirks), output.toULongLong());
            break;
        case Text:
            QCOMPARE(QString::fromUtf8(text), output.toString());
            break;
        }
    }

    void stateEffects()
    {
        unsigned format = RETRO_PIXEL_FORMAT_RGB565;
        QVERIFY(environment(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format));
        // The refused request must not disturb the format accepted just before.
        format = 3;
        QVERIFY(!environment(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format));
        QCOMPARE(host.pixelFormat(), unsigned(RETRO_PIXEL_FORMAT_RGB565));

        // A zero rate keeps the previous one; the geometry still applies.
        retro_system_av_info av{};
        // The value-initialized struct leaves the sample rate at 0, so the 44100 checked below can
        // only be the rate from before this request.
        av.geometry.base_width = 400;
        av.geometry.base_height = 300;
        av.timing.fps = 30.0;
        QVERIFY(environment(RETRO_ENVIRONMENT_SET_SYSTEM_AV_INFO, &av));
        QCOMPARE(host.fps(), 30.0);
        QCOMPARE(host.sampleRate(), 44100.0);
        QCOMPARE(host.baseWidth(), 400u);
        // Width 0 and height 200: a zero dimension keeps the previous value, so 400x300 becomes
        // 400x200.
        retro_game_geometry geometry{0, 200, 0, 0, 0.0f};
        QVERIFY(environment(RETRO_ENVIRONMENT_SET_GEOMETRY, &geometry));
        QCOMPARE(host.baseWidth(), 400u);
        QCOMPARE(host.baseHeight(), 200u);

        QVERIFY(environment(RETRO_ENVIRONMENT_SHUTDOWN, nullptr));
        QVERIFY(host.shutdownRequested());
    }

    void directoriesNotSet()
    {
        // Cleared after the core was loaded, so the requests must use the current directories and
        // not those from load time.
        host.setDirectories({}, {});
        const char* text = "untouched";
        QVERIFY(!environment(RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY, &text));
        // Although the answer is false, the pointer is set to an empty string, so a core that
        // ignores the answer still reads valid text.
        QCOMPARE(text, "");
        QVERIFY(!environment(RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY, nullptr));
    }

    // Every row expects a refusal. An empty `error` means the host must turn the request down
    // without touching its last error; only the row that gets as far as trying to create a context
    // leaves a message.
    void hardwareRendering_data()
    {
        QTest::addColumn<bool>("withVideo");
        QTest::addColumn<int>("context");
        QTest::addColumn<QString>("error");
        QTest::newRow("OpenGL, no video") << false << int(RETRO_HW_CONTEXT_OPENGL) << QString();
        QTest::newRow("OpenGL ES") << true << int(RETRO_HW_CONTEXT_OPENGLES3) << QString();
        QTest::newRow("Vulkan") << true << int(RETRO_HW_CONTEXT_VULKAN) << QString();
        QTest::newRow("Direct3D 11") << true << int(RETRO_HW_CONTEXT_D3D11) << QString();
        // The dummy video driver has no OpenGL.
        QTest::newRow("OpenGL core, no GL driver")
            << true << int(RETRO_HW_CONTEXT_OPENGL_CORE) << QStringLiteral("OpenGL context failed: ");
    }

    void hardwareRendering()
    {
        QFETCH(bool, withVideo);
        QFETCH(int, context);
        QFETCH(QString, error);
        // SDL reads the hint while it starts, so it has to be set first.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        QVERIFY(SDL_InitSubSystem(SDL_INIT_VIDEO));
        vesmira::SdlVideo video;
        host.setVideo(withVideo ? &video : nullptr);
        retro_hw_render_callback callback{};
        callback.context_type = retro_hw_context_type(context);
        // A copy, because the comparison needs the text from before the request, whatever earlier
        // calls left there.
        const std::string before = host.lastError();
        QVERIFY(!environment(RETRO_ENVIRONMENT_SET_HW_RENDER, &callback));
        if (error.isEmpty())
            QCOMPARE(host.lastError(), before);
        else
            QVERIFY2(QString::fromStdString(host.lastError()).startsWith(error), host.lastError().c_str());
        QVERIFY(!video.hardware());
        // The host outlives this function's `video`, so it must let go of the pointer before the
        // local is destroyed.
        host.setVideo(nullptr);
    }

    void optionForms_data()
    {
        QTest::addColumn<QByteArray>("form");
        for (const char* form : {"legacy", "v1", "intl", "v2", "v2intl"})
            QTest::newRow(form) << QByteArray(form);
    }

    // Every form yields the default (or first) value of each option, and the
    // text handed out stays valid while the game runs.
    void optionForms()
    {
        QFETCH(QByteArray, form);
        // init() has already started a game with no form given. The core has to be unloaded and
        // loaded again so that it registers its options in the form under test.
        cleanup();
        play(form);
        retro_variable speed{"testcore_speed", nullptr};
        QVERIFY(environment(RETRO_ENVIRONMENT_GET_VARIABLE, &speed));
        QCOMPARE(speed.value, "normal");
        QCOMPARE(variable("testcore_palette"), QStringLiteral("grey"));
        QCOMPARE(variable("testcore_absent"), QString());
        for (int i = 0; i < 3; ++i)
            host.runFrame();
        // `speed` still holds the pointer from before the three frames; reading it again checks
        // that the host neither freed nor changed the text.
        QCOMPARE(speed.value, "normal");
    }

    void legacyDeclarations_data()
    {
        // The value is the first choice: the text after the first ';', without leading blanks, up
        // to the first '|'. "A; b;c|d" leaves " b;c|d", then "b;c|d", then "b;c". Without a ';'
        // the whole text counts as choices, so "on|off" gives "on" and "plain" gives itself.
        QTest::addColumn<QByteArray>("declaration");
        QTest::addColumn<QString>("value");
        QTest::newRow("description and choices") << QByteArray("Speed; fast|slow") << "fast";
        QTest::newRow("tabs and spaces skipped") << QByteArray("Speed; \t fast|slow") << "fast";
        QTest::newRow("no blank after ;") << QByteArray("Speed;fast") << "fast";
        QTest::newRow("empty first choice") << QByteArray("Speed; |slow") << QString();
        QTest::newRow("neither ; nor |") << QByteArray("plain") << "plain";
        QTest::newRow("only choices") << QByteArray("on|off") << "on";
        QTest::newRow("second ; kept") << QByteArray("A; b;c|d") << "b;c";
    }

    void legacyDeclarations()
    {
        QFETCH(QByteArray, declaration);
        QFETCH(QString, value);
        // The list ends at the entry with a null key. "skipped" has a key but no declaration, so
        // it must be tolerated and yield no value.
        retro_variable declarations[] = {
            {"legacy_key", declaration.constData()}, {"skipped", nullptr}, {nullptr, nullptr}};
        QVERIFY(environment(RETRO_ENVIRONMENT_SET_VARIABLES, declarations));
        QCOMPARE(variable("legacy_key"), value);
        QCOMPARE(variable("skipped"), QString());
    }

    void laterRegistrationWins()
    {
        retro_variable legacy[] = {{"shared_key", "Shared; old|other"}, {nullptr, nullptr}};
        QVERIFY(environment(RETRO_ENVIRONMENT_SET_VARIABLES, legacy));
        // The same key is registered again in a newer form and must replace the old entry. Its
        // default "new" is not the first value, so the result shows which of the two was used. An
        // empty default stays empty and does not fall back to "first".
        retro_core_option_definition v1[] = {
            {"shared_key", "Shared", nullptr, {{"first", nullptr}, {"new", nullptr}, {}}, "new"},
            {"empty_default", "Empty", nullptr, {{"first", nullptr}, {}}, ""},
            {}};
        QVERIFY(environment(RETRO_ENVIRONMENT_SET_CORE_OPTIONS, v1));
        QCOMPARE(variable("shared_key"), QStringLiteral("new"));
        QCOMPARE(variable("empty_default"), QString());
        // Even without a key to look up, the host must clear the value and not leave "stale" for
        // the core to read.
        retro_variable nullKey{nullptr, "stale"};
        QVERIFY(!environment(RETRO_ENVIRONMENT_GET_VARIABLE, &nullKey));
        QCOMPARE(nullKey.value, nullptr);

        // Options live as long as the core.
        host.unload();
        play();
        QCOMPARE(variable("shared_key"), QString());
    }

    // The core's text is formatted by the core's own format string once and
    // then logged as plain data, cut to the log buffer.
    void coreLog_data()
    {
        QTest::addColumn<QByteArray>("argument");
        QTest::addColumn<QString>("logged");
        QTest::newRow("plain") << QByteArray("hello\n") << "[libretro] hello\n";
        QTest::newRow("format characters in the text") << QByteArray("100% %s %n") << "[libretro] 100% %s %n";
        QTest::newRow("UTF-8") << QByteArray("Pok\xc3\xa9mon")
                               << QString::fromUtf8("[libretro] Pok\xc3\xa9mon");
        // 1023 characters remain of 2000, as in a 1024-byte buffer with its terminating null. The
        // prefix is added outside that limit, so it shortens nothing.
        QTest::newRow("longer than the buffer")
            << QByteArray(2000, 'x') << "[libretro] " + QString(1023, QLatin1Char('x'));
    }

    void coreLog()
    {
        QFETCH(QByteArray, argument);
        QFETCH(QString, logged);
        retro_log_callback log{};
        QVERIFY(environment(RETRO_ENVIRONMENT_GET_LOG_INTERFACE, &log));
        QVERIFY(log.log);
        CapturedLog::lines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(CapturedLog::handler);
        // Sent as an error, yet CapturedLog keeps only info messages: the test passes only if the
        // host logs the core's text at info level.
        log.log(RETRO_LOG_ERROR, "%s", argument.constData());
        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // leave the capturing handler installed for later tests.
        qInstallMessageHandler(previous);
        QCOMPARE(CapturedLog::lines, QStringList{logged});
    }

    void noActiveHost()
    {
        // The callback is still called after the core is gone. SET_MESSAGE without data is
        // answered with true in the request table, so the false here comes from the missing host
        // and not from the request.
        host.unload();
        QVERIFY(!environment(RETRO_ENVIRONMENT_SET_MESSAGE, nullptr));
        // Restores the loaded state that init() set up, so cleanup() finds what it finds after the
        // other tests.
        play();
    }
};

VESMIRA_TEST_MAIN(LibretroEnvironmentTest)
#include "tst_libretroenvironment.moc"
