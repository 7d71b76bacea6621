#include "host/playhud.h"
#include "host/sdlvideo.h"

#include "support/testenvironment.h"
#include "videotestsupport.h"

#include <cmath>
#include <vector>

using namespace vesmira;
using vesmira::test::rgb;

namespace {

PlayHud pausedHud(int page, int selection)
{
    PlayHud hud;
    hud.paused = true;
    hud.pausePage = page;
    hud.pauseSelection = selection;
    return hud;
}

const uint32_t Green = rgb(0, 255, 0);
const uint32_t Accent = rgb(10, 132, 255);

} // namespace

class TestPlayHud : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(test::initSdlVideo(), SDL_GetError()); }
    void cleanupTestCase() { SDL_Quit(); }

    void hitTest_data()
    {
        QTest::addColumn<bool>("paused");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("item");
        // An area of 800 x 600 puts the panel's corner at 220, 164.
        QTest::newRow("resume") << true << 0 << 250 << 230 << 0;
        QTest::newRow("save state") << true << 0 << 250 << 260 << 1;
        QTest::newRow("between rows") << true << 0 << 250 << 252 << -1;
        QTest::newRow("quit row, right edge") << true << 0 << 220 + 344 << 164 + 56 + 102 << 3;
        QTest::newRow("not paused") << false << 0 << 250 << 230 << -1;
        QTest::newRow("left cell, right edge") << true << 1 << 220 + 172 << 164 + 50 << 10;
        QTest::newRow("gap between columns") << true << 1 << 220 + 173 << 164 + 50 << -1;
        QTest::newRow("gap, last column") << true << 1 << 220 + 183 << 164 + 50 << -1;
        QTest::newRow("right column") << true << 1 << 220 + 184 << 164 + 50 << 15;
        QTest::newRow("fifth row right") << true << 1 << 220 + 340 << 164 + 80 + 136 << 19;
        QTest::newRow("back") << true << 1 << 300 << 164 + 230 << 20;
        QTest::newRow("below back") << true << 1 << 300 << 164 + 261 << -1;
        QTest::newRow("load page like save page") << true << 5 << 220 + 16 << 164 + 50 + 34 << 11;
    }
    void hitTest()
    {
        QFETCH(bool, paused);
        QFETCH(int, page);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, item);
        PlayHud hud = pausedHud(page, 0);
        hud.paused = paused;
        QCOMPARE(hud::hitTest(hud, 800, 600, x, y), item);
    }

    void volumeLevel_data()
    {
        QTest::addColumn<float>("volume");
        QTest::addColumn<int>("width");
        QTest::newRow("full") << 1.5f << 256;
        QTest::newRow("above full") << 3.0f << 256;
        QTest::newRow("half") << 0.75f << 128;
        QTest::newRow("unity") << 1.0f << 170;
        QTest::newRow("negative") << -0.5f << 0;
        QTest::newRow("not a number") << std::nanf("") << 0;
    }
    void volumeLevel()
    {
        QFETCH(float, volume);
        QFETCH(int, width);
        QCOMPARE(hud::volumeLevelWidth(volume), width);
    }

    void slotTextsAndPieces()
    {
        PlayHud hud = pausedHud(1, 0);
        hud.slotLabels = {"2024-01-02 10:00", "b", "c"};
        QCOMPARE(hud::slotCellText(hud, 0), std::string("1  2024-01-02 10:00"));
        QCOMPARE(hud::slotCellText(hud, 3), std::string("4  Empty"));
        QCOMPARE(hud::slotCellText(hud, 9), std::string("10  Empty"));

        // While paused the message bar stays away even with a message to show.
        hud.showMessage = true;
        hud.message = "Saved slot 1";
        hud.showVolume = true;
        std::vector<hud::PiecePlacement> pieces = hud::duePieces(hud, 800, 600);
        QCOMPARE(pieces.size(), size_t(2));
        QCOMPARE(pieces[0].piece, hud::Piece::VolumeToast);
        QCOMPARE(pieces[0].x, 260);
        QCOMPARE(pieces[0].y, 536);
        QCOMPARE(pieces[1].piece, hud::Piece::PausePanel);
        hud.paused = false;
        QCOMPARE(hud::duePieces(hud, 800, 600).front().piece, hud::Piece::MessageBar);
    }

    // The overlay drawn by the software path over a green picture in a
    // 768 x 672 window: below the 20-pixel menu strip the area is 768 x 652,
    // the panel's corner 204, 210 and the toast's 244, 608.
    void drawing_data()
    {
        QTest::addColumn<int>("setup");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<uint>("colour");
        const int x0 = 204, y0 = 210, tx = 244, ty = 608;
        const uint32_t dimmed = test::blended(0, 120, Green);
        QTest::newRow("message bar") << 0 << 400 << 22 << uint(test::blended(rgb(20, 20, 22), 210, Green));
        QTest::newRow("picture below the bar") << 0 << 400 << 60 << uint(Green);
        QTest::newRow("toast level at 0.75") << 1 << tx + 12 + 127 << ty + 18 << uint(Accent);
        QTest::newRow("toast track past the level") << 1 << tx + 12 + 130 << ty + 18 << uint(rgb(70, 70, 74));
        QTest::newRow("toast box") << 1 << tx + 2 << ty + 2
                                   << uint(test::blended(rgb(28, 28, 30), 230, Green));
        QTest::newRow("paused: no message bar") << 2 << 400 << 22 << uint(dimmed);
        QTest::newRow("paused: dimming") << 2 << 50 << 300 << uint(dimmed);
        QTest::newRow("main page selected row") << 2 << x0 + 18 << y0 + 56 + 68 + 2 << uint(Accent);
        QTest::newRow("main page other row") << 2 << x0 + 18 << y0 + 56 + 34 + 2 << uint(rgb(32, 32, 36));
        QTest::newRow("slot page back selected") << 3 << x0 + 18 << y0 + 232 << uint(Accent);
        QTest::newRow("slot page plain cell") << 3 << x0 + 18 << y0 + 52 << uint(rgb(48, 48, 52));
        QTest::newRow("slot page right column") << 3 << x0 + 186 << y0 + 52 << uint(rgb(48, 48, 52));
    }
    void drawing()
    {
        QFETCH(int, setup);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(uint, colour);
        SdlVideo video;
        QVERIFY(video.create("hud", 256, 224));
        std::vector<uint32_t> frame(256 * 224, Green);
        video.setPixelFormat(RETRO_PIXEL_FORMAT_XRGB8888);
        video.upload(frame.data(), 256, 224, 256 * 4);
        PlayHud hud;
        hud.showMessage = true;
        hud.message = "F5 save \xC2\xB7 F8 load";
        if (setup == 1) {
            hud.showMessage = false;
            hud.showVolume = true;
            hud.volume = 0.75f;
        } else if (setup >= 2) {
            hud.paused = true;
            hud.pausePage = setup == 2 ? 0 : 1;
            hud.pauseSelection = setup == 2 ? 2 : 10;
        }
        video.setPlayHud(hud);
        video.present();
        const uint32_t seen = test::renderedPixel(video.sdlRenderer(), x, y);
        QVERIFY2(test::nearColour(seen, colour),
                 qPrintable(QString::asprintf("%06x, expected %06x", seen, colour)));
    }
};

VESMIRA_TEST_MAIN(TestPlayHud)
#include "tst_playhud.moc"
