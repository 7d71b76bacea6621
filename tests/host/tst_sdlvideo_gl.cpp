/*
 * Tests SdlVideo's OpenGL path on a real context, with the test playing the core. A request() goes
 * to setupHardware(), drawPattern() paints into the framebuffer the thunk names, upload() with the
 * hardware marker announces the frame, present() puts it in the window, and screenPixel() or a
 * screenshot reads it back. initTestCase() has to come first: it fills the GL pointers the tests
 * share and skips the class where no OpenGL context can be made. The last test runs whole sessions
 * through LibretroHost instead, with test cores that write a log.
 */
#include "foundation/paths.h"
#include "host/libretrohost.h"
#include "host/sdlvideo.h"

#include "support/testcorefixture.h"
#include "support/testenvironment.h"
#include "videotestsupport.h"

#include <QTemporaryDir>

#include <vector>

using namespace vesmira;
using vesmira::test::rgb;

namespace {

// GL calls of the test itself, looked up like a core does.
struct TestGl
{
    void (*bindFramebuffer)(unsigned, unsigned) = nullptr;
    void (*readPixels)(int, int, int, int, unsigned, unsigned, void*) = nullptr;
    void (*scissor)(int, int, int, int) = nullptr;
    void (*enable)(unsigned) = nullptr;
    void (*clearColor)(float, float, float, float) = nullptr;
    void (*clear)(unsigned) = nullptr;
    void (*viewport)(int, int, int, int) = nullptr;
    const unsigned char* (*getString)(unsigned) = nullptr;
    void (*getIntegerv)(unsigned, int*) = nullptr;

    // Needs a current OpenGL context. It runs once, and the pointers then serve the contexts of
    // the later tests.
    void load()
    {
        auto get = [](auto& slot, const char* name) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(SDL_GL_GetProcAddress(name));
        };
        get(bindFramebuffer, "glBindFramebuffer");
        get(readPixels, "glReadPixels");
        get(scissor, "glScissor");
        get(enable, "glEnable");
        get(clearColor, "glClearColor");
        get(clear, "glClear");
        get(viewport, "glViewport");
        get(getString, "glGetString");
        get(getIntegerv, "glGetIntegerv");
    }
};

// Values from the OpenGL headers, which are not included here.
constexpr unsigned GlFramebuffer = 0x8D40, GlScissorTest = 0x0C11, GlColorBufferBit = 0x4000;
constexpr unsigned GlRgba = 0x1908, GlUnsignedByte = 0x1401, GlVersion = 0x1F02;
constexpr unsigned GlContextProfileMask = 0x9126, GlCoreProfileBit = 1;

// The colour on screen at a window point (counted from the top left), read
// from the window's framebuffer after present.
uint32_t screenPixel(SdlVideo& video, const TestGl& gl, int x, int y)
{
    int height = 0;
    SDL_GetWindowSizeInPixels(video.sdlWindow(), nullptr, &height);
    uint8_t p[4] = {};
    // Framebuffer 0 is the window itself; whatever was bound before is not put back.
    gl.bindFramebuffer(GlFramebuffer, 0);
    // OpenGL counts rows from the bottom, so y is turned round: in a window 480 pixels high, y 22
    // is row 480 - 1 - 22 = 457.
    gl.readPixels(x, height - 1 - y, 1, 1, GlRgba, GlUnsignedByte, p);
    return rgb(p[0], p[1], p[2]);
}

// Draws what the OpenGL test core draws: top half red, bottom half blue.
void drawPattern(const TestGl& gl, int width, int height, bool bottomLeft)
{
    const int half = height / 2;
    gl.bindFramebuffer(GlFramebuffer, unsigned(SdlVideo::framebufferThunk()));
    gl.viewport(0, 0, width, height);
    gl.enable(GlScissorTest); // left on, as a careless core would
    // glClear fills only the scissor box, so two clears make the two halves without shaders. With
    // a bottom-left origin row 0 is the picture's lowest, so red starts at height - half, which is
    // 112 for 224 rows; otherwise it starts at row 0.
    gl.scissor(0, bottomLeft ? height - half : 0, width, half);
    gl.clearColor(1, 0, 0, 1);
    gl.clear(GlColorBufferBit);
    gl.scissor(0, bottomLeft ? 0 : half, width, height - half);
    gl.clearColor(0, 0, 1, 1);
    gl.clear(GlColorBufferBit);
}

// Zero for both version numbers means that the core names no version. Fields not set here stay
// zero, so by default there are no context callbacks, no debug context and a top-left origin.
retro_hw_render_callback request(retro_hw_context_type type, unsigned major = 0, unsigned minor = 0)
{
    retro_hw_render_callback callback{};
    callback.context_type = type;
    callback.version_major = major;
    callback.version_minor = minor;
    callback.get_current_framebuffer = SdlVideo::framebufferThunk;
    callback.get_proc_address = SdlVideo::procAddressThunk;
    return callback;
}

// What the core's context callbacks saw.
struct ContextLog
{
    int resets = 0, destroys = 0, callsWithoutContext = 0;
};
// Global because the context callbacks are plain functions without a user pointer. A test that
// reads it has to clear it first.
ContextLog contextLog;
void onContextReset()
{
    ++contextLog.resets;
    // The comparison adds 1 when no context is current, so a sum of 0 means each call had one.
    contextLog.callsWithoutContext += SDL_GL_GetCurrentContext() == nullptr;
}
void onContextDestroy()
{
    ++contextLog.destroys;
    contextLog.callsWithoutContext += SDL_GL_GetCurrentContext() == nullptr;
}

// For the context attributes SDL reports what was last requested, not what the driver made.
int attribute(SDL_GLAttr attr)
{
    int value = -1;
    SDL_GL_GetAttribute(attr, &value);
    return value;
}

} // namespace

class TestSdlVideoGl : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    TestGl gl;

private slots:
    void initTestCase()
    {
        QVERIFY2(test::initSdlVideo(), SDL_GetError());
        // gl.load() depends on the probe's context, so it has to run while the probe exists.
        SdlVideo probe;
        if (!probe.setupHardware(request(RETRO_HW_CONTEXT_OPENGL_CORE), 256, 224))
            QSKIP(qPrintable(QString("No OpenGL under this video driver: ") + SDL_GetError()));
        gl.load();
        QVERIFY(gl.readPixels && gl.getString);
    }
    void cleanupTestCase() { SDL_Quit(); }

    void contextAttributes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("askMajor");
        QTest::addColumn<int>("askMinor");
        QTest::addColumn<int>("profile");
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        const int core = SDL_GL_CONTEXT_PROFILE_CORE, compat = SDL_GL_CONTEXT_PROFILE_COMPATIBILITY;
        // Version 0.0 leaves the choice to SdlVideo: 3.3 for a core profile, 2.1 for a
        // compatibility one.
        QTest::newRow("core, no version") << int(RETRO_HW_CONTEXT_OPENGL_CORE) << 0 << 0 << core << 3 << 3;
        QTest::newRow("core 4.5") << int(RETRO_HW_CONTEXT_OPENGL_CORE) << 4 << 5 << core << 4 << 5;
        QTest::newRow("compat, no version") << int(RETRO_HW_CONTEXT_OPENGL) << 0 << 0 << compat << 2 << 1;
        QTest::newRow("compat 3.0 means 3.1") << int(RETRO_HW_CONTEXT_OPENGL) << 3 << 0 << compat << 3 << 1;
    }
    void contextAttributes()
    {
        QFETCH(int, type);
        QFETCH(int, askMajor);
        QFETCH(int, askMinor);
        QFETCH(int, major);
        QFETCH(int, minor);
        SdlVideo video;
        QVERIFY2(video.setupHardware(
                     request(retro_hw_context_type(type), unsigned(askMajor), unsigned(askMinor)), 256, 224),
                 SDL_GetError());
        QVERIFY(video.hardware());
        QCOMPARE(SdlVideo::active, &video);
        QTEST(attribute(SDL_GL_CONTEXT_PROFILE_MASK), "profile");
        QCOMPARE(attribute(SDL_GL_CONTEXT_MAJOR_VERSION), major);
        QCOMPARE(attribute(SDL_GL_CONTEXT_MINOR_VERSION), minor);
        QCOMPARE(attribute(SDL_GL_CONTEXT_FLAGS), 0);

        // The context made is at least the one asked for.
        const QByteArray version(reinterpret_cast<const char*>(gl.getString(GlVersion)));
        // The version string starts with major.minor, then more after a dot or space: 4.6.0 gives
        // 4 and 6, so 46, which passes for a request of 33. A driver may return a newer version
        // than asked, so the test is not for equality.
        const QList<QByteArray> parts = version.split(' ').first().split('.');
        QVERIFY2(parts.size() >= 2 && parts[0].toInt() * 10 + parts[1].toInt() >= major * 10 + minor,
                 version);
        // The profile query came with OpenGL 3.2, so it is not made for the compatibility rows,
        // which ask for 2.1 and 3.1.
        if (type == RETRO_HW_CONTEXT_OPENGL_CORE) {
            int mask = 0;
            gl.getIntegerv(GlContextProfileMask, &mask);
            QVERIFY(mask & GlCoreProfileBit);
        }
    }

    void debugFlagDoesNotLeak()
    {
        SdlVideo video;
        retro_hw_render_callback debug = request(RETRO_HW_CONTEXT_OPENGL_CORE);
        debug.debug_context = true;
        QVERIFY(video.setupHardware(debug, 256, 224));
        QCOMPARE(attribute(SDL_GL_CONTEXT_FLAGS), int(SDL_GL_CONTEXT_DEBUG_FLAG));
        // SDL's GL attributes are process-wide and last until set again, so the second setup has
        // to write the flags back to 0. It also replaces the first context without a destroy()
        // between.
        QVERIFY(video.setupHardware(request(RETRO_HW_CONTEXT_OPENGL_CORE), 256, 224));
        QCOMPARE(attribute(SDL_GL_CONTEXT_FLAGS), 0);
    }

    void refusedContextTypes_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("gles2") << int(RETRO_HW_CONTEXT_OPENGLES2);
        QTest::newRow("gles3") << int(RETRO_HW_CONTEXT_OPENGLES3);
        QTest::newRow("vulkan") << int(RETRO_HW_CONTEXT_VULKAN);
        QTest::newRow("direct3d 11") << int(RETRO_HW_CONTEXT_D3D11);
    }
    void refusedContextTypes()
    {
        QFETCH(int, type);
        SdlVideo video;
        // A refusal must leave nothing behind: no window, no hardware mode, and active still null,
        // so the static thunks have no object to answer for.
        QVERIFY(!video.setupHardware(request(retro_hw_context_type(type)), 256, 224));
        QVERIFY(!video.sdlWindow());
        QVERIFY(!video.hardware());
        QCOMPARE(SdlVideo::active, nullptr);
    }

    void framebufferSizes()
    {
        SdlVideo video;
        QVERIFY(video.setupHardware(request(RETRO_HW_CONTEXT_OPENGL_CORE), 320, 240));
        int w = 0, h = 0;
        SDL_GetWindowSize(video.sdlWindow(), &w, &h);
        QCOMPARE(QSize(w, h), QSize(640, 480));
        int leastW = 0, leastH = 0;
        SDL_GetWindowMinimumSize(video.sdlWindow(), &leastW, &leastH);
        QCOMPARE(QSize(leastW, leastH), QSize(LeastPicture.width, LeastPicture.height + PlayMenu::BarHeight));
        QCOMPARE(QSize(video.framebufferWidth(), video.framebufferHeight()), QSize(640, 480));
        QVERIFY(video.currentFramebuffer() != 0);
        // The thunk is static, since a core calls it without an object; it answers for the active
        // SdlVideo and gives 0 once that is destroyed.
        QCOMPARE(SdlVideo::framebufferThunk(), uintptr_t(video.currentFramebuffer()));

        video.resizeHardwareBuffers(320, 240);
        QCOMPARE(QSize(video.framebufferWidth(), video.framebufferHeight()), QSize(320, 240));
        // Each side has a floor: 200 is raised to 256 and 150 to 224.
        video.resizeHardwareBuffers(200, 150);
        QCOMPARE(QSize(video.framebufferWidth(), video.framebufferHeight()), QSize(256, 224));
        // Never below the core's largest frame.
        video.setHardwareMaxGeometry(512, 448);
        QCOMPARE(QSize(video.framebufferWidth(), video.framebufferHeight()), QSize(512, 448));
        // A resize that ends at the same size must keep the framebuffer's name, as a core may go
        // on drawing to the one it asked for earlier.
        const unsigned long long kept = video.currentFramebuffer();
        video.resizeHardwareBuffers(256, 224);
        QCOMPARE(QSize(video.framebufferWidth(), video.framebufferHeight()), QSize(512, 448));
        QCOMPARE(video.currentFramebuffer(), kept);

        // create() in OpenGL mode only names the window.
        QVERIFY(video.create("Vesmira \xE2\x80\x94 gl", 256, 224));
        QVERIFY(video.hardware());
        QCOMPARE(QString::fromUtf8(SDL_GetWindowTitle(video.sdlWindow())), QString("Vesmira \u2014 gl"));

        video.destroy();
        QCOMPARE(SdlVideo::framebufferThunk(), uintptr_t(0));
        QVERIFY(!video.hardware());
    }

    // 640 x 480 window, 20-pixel strip: the 256 x 224 picture is drawn
    // 526 x 460 at 57, 20.
    void patternUpright_data()
    {
        QTest::addColumn<bool>("bottomLeft");
        QTest::newRow("bottom-left origin") << true;
        QTest::newRow("top-left origin") << false;
    }
    // With the 20-pixel strip off, 460 rows are left; 460 * 256 / 224 gives 526 columns, and (640
    // - 526) / 2 leaves 57 on each side.
    void patternUpright()
    {
        QFETCH(bool, bottomLeft);
        SdlVideo video;
        retro_hw_render_callback callback = request(RETRO_HW_CONTEXT_OPENGL_CORE);
        callback.bottom_left_origin = bottomLeft;
        // The framebuffer (640 x 480) is larger than the frame the core draws.
        QVERIFY(video.setupHardware(callback, 320, 240));
        drawPattern(gl, 256, 224, bottomLeft);
        // The marker stands in for pixel data, so the pitch is 0 and the size tells which part of
        // the framebuffer holds the frame.
        video.upload(RETRO_HW_FRAME_BUFFER_VALID, 256, 224, 0);
        video.present();

        QCOMPARE(screenPixel(video, gl, 320, 22), rgb(255, 0, 0));
        QCOMPARE(screenPixel(video, gl, 320, 477), rgb(0, 0, 255));
        // The colours meet at row 20 + 230 = 250, so row 240 is still red; 57 is the picture's
        // first column.
        QCOMPARE(screenPixel(video, gl, 57, 240), rgb(255, 0, 0));
        QVERIFY(screenPixel(video, gl, 56, 240) != rgb(255, 0, 0)); // border left of the picture
        QCOMPARE(screenPixel(video, gl, 320, 5), rgb(32, 32, 36));  // the menu strip

        const QString path = dir.filePath(bottomLeft ? "bl.bmp" : "tl.bmp");
        QVERIFY(video.captureScreenshot(path.toStdString()));
        const test::Shot shot = test::readShot(path);
        QCOMPARE(QSize(shot.width, shot.height), QSize(256, 224)); // the frame, not the framebuffer
        QCOMPARE(shot.top, rgb(255, 0, 0));
        QCOMPARE(shot.bottom, rgb(0, 0, 255));
        QVERIFY(!shot.hasAlpha);
        QVERIFY(!video.captureScreenshot(""));
    }

    // The overlay on the OpenGL path is drawn opaque, below the strip.
    void overlayPieces()
    {
        SdlVideo video;
        QVERIFY(video.setupHardware(request(RETRO_HW_CONTEXT_OPENGL_CORE), 320, 240));
        drawPattern(gl, 320, 240, true);
        PlayHud hud;
        hud.showMessage = true;
        hud.message = "Saved";
        hud.showVolume = true;
        // The toast point checked below lies 12 + 255 = 267 pixels into a box 280 wide, near the
        // bar's right end, so it has the level's colour only when the bar reaches that far.
        hud.volume = 1.5f;
        video.setPlayHud(hud);
        video.present();
        QCOMPARE(screenPixel(video, gl, 300, 22), rgb(20, 20, 22));
        // Toast at ((640 - 280) / 2, 460 - 64) below the strip; full level.
        QCOMPARE(screenPixel(video, gl, 180 + 12 + 255, 20 + 396 + 18), rgb(10, 132, 255));
        QCOMPARE(screenPixel(video, gl, 180 + 2, 20 + 396 + 2), rgb(28, 28, 30));

        // showMessage stays true, so the check that the bar is gone shows that pausing hides it.
        hud.paused = true;
        hud.pausePage = 1;
        hud.pauseSelection = 10;
        video.setPlayHud(hud);
        video.present();
        // Panel at (140, 94) below the strip; Back highlighted.
        QCOMPARE(screenPixel(video, gl, 140 + 18, 20 + 94 + 232), rgb(10, 132, 255));
        QCOMPARE(screenPixel(video, gl, 140 + 18, 20 + 94 + 52), rgb(48, 48, 52));
        QVERIFY(screenPixel(video, gl, 300, 22) != rgb(20, 20, 22)); // no message bar while paused

        // The open Game menu is drawn over the picture too.
        const MenuRect title = video.gameMenu().titleRect();
        test::pushMouseButton(video.sdlWindow(), float(title.x + 4), float(title.y + 4));
        bool quit = false;
        video.pumpEvents(quit);
        QVERIFY(video.menuActive());
        video.present();
        const MenuRect drop = video.gameMenu().dropdownRect(640, 480);
        QCOMPARE(screenPixel(video, gl, drop.x + 1, drop.y + drop.height / 2), rgb(40, 40, 44));
        QCOMPARE(screenPixel(video, gl, title.x + 2, title.y + 2), rgb(10, 132, 255));
    }

    void contextCallbacks()
    {
        contextLog = {};
        SdlVideo video;
        retro_hw_render_callback callback = request(RETRO_HW_CONTEXT_OPENGL_CORE);
        callback.context_reset = onContextReset;
        callback.context_destroy = onContextDestroy;
        QVERIFY(video.setupHardware(callback, 256, 224));
        QCOMPARE(contextLog.resets, 0); // the host resets once the game is in
        QVERIFY(video.resetHardwareContext());
        QCOMPARE(contextLog.resets, 1);

        // Taken back before the core goes: the window hands the host the
        // core's context_destroy once, with the context current, and keeps
        // no function of the core afterwards.
        QVERIFY(video.takeHardwareContext() == &onContextDestroy);
        QVERIFY(SDL_GL_GetCurrentContext() != nullptr);
        // Null the second time, so the host cannot run context_destroy twice for one context.
        QVERIFY(!video.takeHardwareContext());
        video.destroy();

        // A core that never had its context_reset gets no context_destroy,
        // and closing the window never calls the core.
        QVERIFY(video.setupHardware(callback, 256, 224));
        QVERIFY(!video.takeHardwareContext());
        video.destroy();
        QVERIFY(video.setupHardware(callback, 256, 224));
        QVERIFY(video.resetHardwareContext());
        video.destroy();
        // One reset from the first setup and one from the third; the second was closed without
        // any. Destroys stay at 0 because takeHardwareContext() only hands the function over and
        // destroy() does not call it.
        QCOMPARE(contextLog.resets, 2);
        QCOMPARE(contextLog.destroys, 0);
        QCOMPARE(contextLog.callsWithoutContext, 0);
        QVERIFY(!video.resetHardwareContext());
    }

    // Whole sessions through the host with the OpenGL test cores: the
    // picture upright on screen and in the screenshot, the context torn
    // down before the library closes, and a second session as clean as the
    // first.
    void sessions_data()
    {
        QTest::addColumn<QString>("core");
        QTest::newRow("core 3.3, bottom-left") << "vesmira_testcore_gl";
        QTest::newRow("core 3.3, top-left") << "vesmira_testcore_gl_topleft";
        QTest::newRow("compat 2.1") << "vesmira_testcore_gl21";
    }
    void sessions()
    {
        QFETCH(QString, core);
        const QString logPath = dir.filePath(core + ".log");
        // Set before the core is loaded, so that its first entry, loaded, reaches this log.
        qputenv("VESMIRA_TESTCORE_GL_LOG", logPath.toUtf8());
        const QString rom = test::writeTestScript(dir.path(), "gl.vtc", "width=256\nheight=224\nfps=60\n");
        // The second round shows whether anything static or left in SDL by the first one gets in
        // the way.
        for (int session = 0; session < 2; ++session) {
            // The window outlives the host, whose destructor still asks it.
            SdlVideo video;
            LibretroHost host;
            host.setVideo(&video);
            QVERIFY(host.loadCore(paths::toFs(test::testCorePath(core))));
            QVERIFY2(host.loadGame(paths::toFs(rom)), host.lastError().c_str());
            QVERIFY(video.hardware());
            QVERIFY(video.create("Vesmira \xE2\x80\x94 gl", int(host.baseWidth()), int(host.baseHeight())));
            video.resizeHardwareBuffers(host.baseWidth(), host.baseHeight());
            for (int i = 0; i < 3; ++i)
                QVERIFY(host.runFrame());
            video.present();
            int w = 0, h = 0;
            SDL_GetWindowSize(video.sdlWindow(), &w, &h);
            QCOMPARE(QSize(w, h), QSize(640, 480));
            QCOMPARE(screenPixel(video, gl, 320, 22), rgb(255, 0, 0));
            QCOMPARE(screenPixel(video, gl, 320, 477), rgb(0, 0, 255));
            // The session number keeps the names apart, because captureScreenshot() does not write
            // over an existing file.
            const QString shotPath = dir.filePath(QStringLiteral("%1-%2.bmp").arg(core).arg(session));
            QVERIFY(video.captureScreenshot(shotPath.toStdString()));
            const test::Shot shot = test::readShot(shotPath);
            QCOMPARE(QSize(shot.width, shot.height), QSize(256, 224));
            QCOMPARE(shot.top, rgb(255, 0, 0));
            QCOMPARE(shot.bottom, rgb(0, 0, 255));
            // The core has to go first: its context_destroy, unload and deinit expect the context
            // to be current, and destroy() ends it.
            host.unload();
            video.destroy();
        }
        qunsetenv("VESMIRA_TESTCORE_GL_LOG");
        QFile log(logPath);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QStringList events = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
        const QStringList oneSession{"loaded",         "reset current",  "destroy current",
                                     "unload current", "deinit current", "close"};
        // Both sessions write to the same log, so it must hold the six entries twice, in order.
        // The word current marks the steps at which the context had to be current; close comes
        // last, after the core's own teardown.
        QCOMPARE(events, oneSession + oneSession);
    }
};

VESMIRA_TEST_MAIN(TestSdlVideoGl)
#include "tst_sdlvideo_gl.moc"
