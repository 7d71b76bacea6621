#include "host/sdlvideo.h"

#include "support/testenvironment.h"
#include "videotestsupport.h"

#include <QTemporaryDir>

#include <cstring>
#include <vector>

using namespace vesmira;
using vesmira::test::rgb;

namespace {

// A frame of one 16- or 32-bit pixel value repeated, with rows padded past
// the picture as cores often do.
std::vector<uint8_t> solidFrame(unsigned width, unsigned height, size_t pitch, uint32_t value, bool wide)
{
    std::vector<uint8_t> bytes(pitch * height, 0xAB);
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            if (wide)
                std::memcpy(&bytes[y * pitch + x * 4], &value, 4);
            else {
                const uint16_t p = uint16_t(value);
                std::memcpy(&bytes[y * pitch + x * 2], &p, 2);
            }
        }
    }
    return bytes;
}

void showSolid(SdlVideo& video, unsigned format, uint32_t value, unsigned width, unsigned height)
{
    const bool wide = format == RETRO_PIXEL_FORMAT_XRGB8888;
    const size_t pitch = width * (wide ? 4 : 2) + 16;
    const std::vector<uint8_t> frame = solidFrame(width, height, pitch, value, wide);
    video.setPixelFormat(format);
    video.upload(frame.data(), width, height, pitch);
}

} // namespace

class TestSdlVideo : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void initTestCase() { QVERIFY2(test::initSdlVideo(), SDL_GetError()); }
    void cleanupTestCase() { SDL_Quit(); }

    void windowSize_data()
    {
        QTest::addColumn<int>("baseWidth");
        QTest::addColumn<int>("baseHeight");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("256x224") << 256 << 224 << 768 << 672;
        QTest::newRow("small base clamped") << 100 << 100 << 480 << 432;
        // The dummy driver's display is 1024 x 768: two screens of a handheld
        // fit only at their own size.
        QTest::newRow("tall base fits the display") << 256 << 384 << 256 << 384;
    }
    void windowSize()
    {
        QFETCH(int, baseWidth);
        QFETCH(int, baseHeight);
        SdlVideo video;
        QVERIFY2(video.create("Vesmira \xE2\x80\x94 game", baseWidth, baseHeight), SDL_GetError());
        int w = 0, h = 0;
        SDL_GetWindowSize(video.sdlWindow(), &w, &h);
        QTEST(w, "width");
        QTEST(h, "height");
        QCOMPARE(QString::fromUtf8(SDL_GetWindowTitle(video.sdlWindow())), QString("Vesmira \u2014 game"));
        QVERIFY(!video.hardware());
        // The user cannot make it smaller than the smallest picture with
        // the menu strip, the least room the overlay is laid out for.
        SDL_SetWindowSize(video.sdlWindow(), 40, 30);
        SDL_SyncWindow(video.sdlWindow());
        SDL_GetWindowSize(video.sdlWindow(), &w, &h);
        QCOMPARE(QSize(w, h), QSize(LeastPicture.width, LeastPicture.height + PlayMenu::BarHeight));
        video.destroy();
        QVERIFY(!video.sdlWindow());
        video.destroy(); // harmless twice
    }

    // Three times the base when it fits the display's usable area (less
    // room for the window's frame), else the largest whole multiple, else the
    // base scaled down to fit.
    void firstWindowSize_data()
    {
        QTest::addColumn<QList<int>>("in");  // base w, h, usable w, h
        QTest::addColumn<QList<int>>("out"); // w, h
        QTest::newRow("fits three times") << QList<int>{256, 224, 1920, 1050} << QList<int>{768, 672};
        QTest::newRow("two screens on 1080 lines")
            << QList<int>{256, 384, 1920, 1050} << QList<int>{512, 768};
        QTest::newRow("two screens on 768 lines") << QList<int>{256, 384, 1366, 738} << QList<int>{256, 384};
        QTest::newRow("larger than the display") << QList<int>{1280, 960, 1366, 738} << QList<int>{899, 674};
        QTest::newRow("display unknown") << QList<int>{256, 384, 0, 0} << QList<int>{768, 1152};
    }
    void firstWindowSize()
    {
        QFETCH(QList<int>, in);
        const WindowSize size = vesmira::firstWindowSize(in[0], in[1], in[2], in[3]);
        QTEST((QList<int>{size.width, size.height}), "out");
    }

    void fit_data()
    {
        QTest::addColumn<QList<int>>("in");  // source w, h, output w, h
        QTest::addColumn<QList<int>>("out"); // x, y, w, h
        QTest::newRow("pillar box") << QList<int>{256, 224, 1000, 600} << QList<int>{157, 0, 686, 600};
        QTest::newRow("letter box") << QList<int>{320, 240, 640, 960} << QList<int>{0, 240, 640, 480};
        QTest::newRow("exact") << QList<int>{256, 240, 768, 720} << QList<int>{0, 0, 768, 720};
        QTest::newRow("no source") << QList<int>{0, 240, 800, 600} << QList<int>{0, 0, 800, 600};
        QTest::newRow("no output") << QList<int>{256, 240, 0, 0} << QList<int>{0, 0, 1, 1};
        QTest::newRow("tiny output keeps a pixel")
            << QList<int>{1000, 10, 10, 1000} << QList<int>{0, 499, 10, 1};
    }
    void fit()
    {
        QFETCH(QList<int>, in);
        const FitRect r = fitPicture(in[0], in[1], in[2], in[3]);
        QTEST((QList<int>{r.x, r.y, r.width, r.height}), "out");
    }

    void pixelFormats_data()
    {
        QTest::addColumn<uint>("format");
        QTest::addColumn<uint>("value");
        QTest::addColumn<uint>("colour");
        QTest::newRow("565 white") << 2u << 0xFFFFu << 0xF8FCF8u;
        QTest::newRow("565 red") << 2u << 0xF800u << 0xF80000u;
        QTest::newRow("565 green") << 2u << 0x07E0u << 0x00FC00u;
        QTest::newRow("565 blue") << 2u << 0x001Fu << 0x0000F8u;
        QTest::newRow("1555 white") << 0u << 0x7FFFu << 0xF8F8F8u;
        QTest::newRow("1555 red") << 0u << 0x7C00u << 0xF80000u;
        QTest::newRow("1555 green") << 0u << 0x03E0u << 0x00F800u;
        QTest::newRow("1555 top bit ignored") << 0u << 0x801Fu << 0x0000F8u;
        QTest::newRow("unknown format as 1555") << 7u << 0x7C00u << 0xF80000u;
        QTest::newRow("xrgb8888") << 1u << 0x00123456u << 0x123456u;
        QTest::newRow("xrgb8888 top byte ignored") << 1u << 0x00FF00FFu << 0xFF00FFu;
    }
    void pixelFormats()
    {
        QFETCH(uint, format);
        QFETCH(uint, value);
        SdlVideo video;
        QVERIFY(video.create("formats", 256, 224));
        showSolid(video, format, value, 6, 4);
        video.present();
        const QString path = dir.filePath(QStringLiteral("format-%1.bmp").arg(QTest::currentDataTag()));
        QVERIFY(video.captureScreenshot(path.toStdString()));
        const test::Shot shot = test::readShot(path);
        QCOMPARE(shot.width, 6);
        QCOMPARE(shot.height, 4);
        QTEST(uint(shot.centre), "colour");
        QVERIFY(!shot.hasAlpha);
    }

    // The picture fitted below the menu strip, with borders around it.
    void aspectBorders()
    {
        SdlVideo video;
        QVERIFY(video.create("fit", 256, 224));
        SDL_SetWindowSize(video.sdlWindow(), 1000, 620);
        SDL_SyncWindow(video.sdlWindow());
        bool quit = false;
        video.pumpEvents(quit); // as every tick does before presenting
        showSolid(video, RETRO_PIXEL_FORMAT_XRGB8888, 0xFF0000, 256, 224);
        // SDL's software renderer clips the first frame after a resize to
        // the old size; the frame after it is whole.
        video.present();
        video.present();
        SDL_Renderer* r = video.sdlRenderer();
        // 1000 x 600 below the strip: 686 x 600 at 157, 20.
        const uint32_t border = rgb(8, 10, 16);
        QCOMPARE(test::renderedPixel(r, 156, 300), border);
        QCOMPARE(test::renderedPixel(r, 157, 300), rgb(255, 0, 0));
        QCOMPARE(test::renderedPixel(r, 157 + 685, 300), rgb(255, 0, 0));
        QCOMPARE(test::renderedPixel(r, 157 + 686, 300), border);
        QCOMPARE(test::renderedPixel(r, 500, 20), rgb(255, 0, 0));
        QVERIFY(test::renderedPixel(r, 500, 19) != rgb(255, 0, 0)); // the menu strip
    }

    void framesKeepOrReplaceThePicture()
    {
        SdlVideo video;
        QVERIFY(video.create("frames", 256, 224));
        const QString path = dir.filePath("frames.bmp");
        QVERIFY2(!video.captureScreenshot(path.toStdString()), "nothing to capture before the first frame");
        showSolid(video, RETRO_PIXEL_FORMAT_XRGB8888, 0x00FF00, 8, 8);
        // A repeated frame (null data) and the hardware marker change nothing.
        video.upload(nullptr, 8, 8, 32);
        video.upload(RETRO_HW_FRAME_BUFFER_VALID, 8, 8, 0);
        video.present();
        QVERIFY(video.captureScreenshot(path.toStdString()));
        test::Shot shot = test::readShot(path);
        QCOMPARE(shot.centre, rgb(0, 255, 0));
        QCOMPARE(shot.width, 8);

        // A new size gets a texture of its own.
        for (unsigned size : {10u, 12u, 7u}) {
            showSolid(video, RETRO_PIXEL_FORMAT_RGB565, 0x001F, size, size + 1);
            video.present();
        }
        // An earlier shot is never written over.
        QVERIFY(!video.captureScreenshot(path.toStdString()));
        QCOMPARE(test::readShot(path).centre, rgb(0, 255, 0));
        const QString next = dir.filePath("frames-2.bmp");
        QVERIFY(video.captureScreenshot(next.toStdString()));
        shot = test::readShot(next);
        QCOMPARE(shot.width, 7);
        QCOMPARE(shot.height, 8);
        QCOMPARE(shot.centre, rgb(0, 0, 0xF8));

        QVERIFY(!video.captureScreenshot(""));
        QVERIFY(!video.captureScreenshot(dir.filePath("missing/folder/x.bmp").toStdString()));
    }

    void events()
    {
        SdlVideo video;
        QVERIFY(video.create("events", 256, 224));
        SDL_Window* window = video.sdlWindow();
        test::pushMouseMotion(window, 123.7f, 456.2f);
        test::pushMouseButton(window, 300, 400, SDL_BUTTON_RIGHT);
        bool quit = false;
        QVERIFY(video.pumpEvents(quit));
        QVERIFY(!quit);
        int x = -1, y = -1;
        video.mousePos(x, y);
        QCOMPARE(QPoint(x, y), QPoint(123, 456));
        QVERIFY2(!video.consumeClick(x, y), "a right click records nothing");

        test::pushMouseButton(window, 300, 400);
        video.pumpEvents(quit);
        QCOMPARE(video.consumeAction(), -1); // not paused: nothing under it
        QVERIFY(!video.consumeClick(x, y));  // and the click is gone
        test::pushMouseButton(window, 310, 410);
        video.pumpEvents(quit);
        QVERIFY(video.consumeClick(x, y));
        QCOMPARE(QPoint(x, y), QPoint(310, 410));

        SDL_Event close{};
        close.type = SDL_EVENT_WINDOW_CLOSE_REQUESTED;
        close.window.windowID = SDL_GetWindowID(window);
        SDL_PushEvent(&close);
        video.pumpEvents(quit);
        QVERIFY(quit);
        video.pumpEvents(quit);
        QVERIFY2(quit, "the pump never clears the flag");
    }

    void windowModes()
    {
        SdlVideo video;
        QVERIFY2(!video.setFullscreen(true), "no window, nothing to switch");
        QVERIFY(video.setAlwaysOnTop(true)); // kept for the next window
        QVERIFY(video.create("modes", 256, 224));
        QVERIFY(video.toggleFullscreen());
        QVERIFY(video.fullscreen());
        video.destroy();
        QVERIFY(!video.fullscreen());
        QVERIFY(video.alwaysOnTop());
    }

    // Without OpenGL in the video driver the request fails with SDL's reason
    // and leaves no window behind.
    void openGlUnavailable()
    {
        SdlVideo video;
        retro_hw_render_callback callback{};
        callback.context_type = RETRO_HW_CONTEXT_OPENGL_CORE;
        SDL_ClearError();
        QVERIFY(!video.setupHardware(callback, 320, 240));
        QVERIFY(!QByteArray(SDL_GetError()).isEmpty());
        QVERIFY(!video.hardware());
        QVERIFY(!video.sdlWindow());
        QCOMPARE(SdlVideo::active, nullptr);
        QCOMPARE(SdlVideo::framebufferThunk(), uintptr_t(0));
        // The software window still opens afterwards.
        QVERIFY(video.create("after", 256, 224));
    }
};

VESMIRA_TEST_MAIN(TestSdlVideo)
#include "tst_sdlvideo.moc"
