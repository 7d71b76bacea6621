/*
 * Checks the overlay drawn over a running game at two levels: layout and text functions of the hud
 * namespace, called with a PlayHud and an area size, and pictures read back from an SdlVideo
 * window. The picture tests share one path: create a window, upload a plain green frame, hand over
 * a PlayHud, present, then read pixels. Layout results count from the area below the menu strip,
 * while window sizes and read-back pixels include the strip, so the tests add or take off its
 * height between the two. Whole texts are checked by counting pixels of the text colour.
 */
#include "host/pausepanel.h"
#include "host/playhud.h"
#include "host/playmenu.h"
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
const uint32_t Ink = rgb(245, 245, 247);
// The same colour as Ink in the form drawText() takes. The two must change together, or inkOf()
// would count nothing.
constexpr hud::Colour InkColour{245, 245, 247, 255};

// Pixels of the overlay's text colour in a box of a read-back picture.
int inkIn(SDL_Surface* picture, const hud::Box& box)
{
    // The box is clipped to the picture, so one that hangs over an edge is counted for its visible
    // part and one wholly outside gives 0. Only exact matches count; a text pixel blended with
    // what lies behind it would be missed.
    int count = 0;
    for (int y = std::max(box.y, 0); y < std::min(box.y + box.height, picture->h); ++y) {
        for (int x = std::max(box.x, 0); x < std::min(box.x + box.width, picture->w); ++x)
            count += test::surfacePixel(picture, x, y) == Ink;
    }
    return count;
}

// Pixels the lines take when drawn on their own.
int inkOf(const std::vector<std::string>& lines)
{
    // Each line gets a surface of its own, so the sum does not depend on where the overlay puts
    // the lines. The width allows 8 pixels a cell and one cell to spare: six cells give 6 * 8 + 8
    // = 56 pixels.
    int count = 0;
    for (const std::string& line : lines) {
        SDL_Surface* surface = SDL_CreateSurface(hud::textCells(line) * 8 + 8, 16, SDL_PIXELFORMAT_XRGB8888);
        SDL_Renderer* painter = SDL_CreateSoftwareRenderer(surface);
        hud::drawText(painter, InkColour, 0, 0, line);
        // SDL queues drawing commands; without the flush the surface could still be blank when its
        // pixels are counted. The renderer draws into the surface and therefore goes first when
        // both are destroyed.
        SDL_FlushRenderer(painter);
        count += inkIn(surface, {0, 0, surface->w, surface->h});
        SDL_DestroyRenderer(painter);
        SDL_DestroySurface(surface);
    }
    return count;
}

// The words of a text, separators and the marks of a cut left out.
QStringList wordsOf(const std::vector<std::string>& lines)
{
    // Words of all lines go into one list, so two texts compare equal wherever they were wrapped.
    // Runs of blanks give no empty words: "4  Empty" yields "4" and "Empty".
    QStringList words;
    for (const std::string& line : lines)
        words << QString::fromStdString(line).split(' ', Qt::SkipEmptyParts);
    // The two bytes are a middle dot in UTF-8. Fitting drops the dot where a line breaks, so dots
    // must go from both sides before wrapped and unwrapped text can match.
    words.removeAll(QString::fromUtf8("\xC2\xB7"));
    return words;
}

// A play window of a game of the given picture size, showing a green frame,
// set to the given size when that is not 0 x 0.
bool openWindow(SdlVideo& video, int baseWidth, int baseHeight, QSize size)
{
    if (!video.create("hud", baseWidth, baseHeight))
        return false;
    // A default QSize() is invalid and counts as empty, so the window keeps the size create() gave
    // it. Otherwise the resize is waited for and its events are pumped, so that SdlVideo has
    // handled the new size before the frame arrives.
    if (!size.isEmpty()) {
        SDL_SetWindowSize(video.sdlWindow(), size.width(), size.height());
        SDL_SyncWindow(video.sdlWindow());
        bool quit = false;
        video.pumpEvents(quit);
    }
    std::vector<uint32_t> frame(size_t(baseWidth) * size_t(baseHeight), Green);
    // The format tells how the uploaded bytes are to be read. The last argument of upload() is a
    // row's length in bytes, four to a pixel: 256 pixels make 1024.
    video.setPixelFormat(RETRO_PIXEL_FORMAT_XRGB8888);
    video.upload(frame.data(), unsigned(baseWidth), unsigned(baseHeight), size_t(baseWidth) * 4);
    return true;
}

// The least play window: the smallest picture with the menu strip above it.
const QSize LeastWindow(LeastPicture.width, LeastPicture.height + PlayMenu::BarHeight);

} // namespace

class TestPlayHud : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this slot before the tests and runs none of them if it fails, so no test tries
    // to open a window without SDL.
    void initTestCase() { QVERIFY2(test::initSdlVideo(), SDL_GetError()); }
    void cleanupTestCase() { SDL_Quit(); }

    // Qt Test calls a slot ending in _data first, then runs its partner once for each row added
    // there. The expected items show the numbering: 0 to 3 for rows of the main page, 10 to 19 for
    // slot cells, 20 for the slot page's Back, and -1 for no hit.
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
        // Rows start 56 pixels below the panel's corner and repeat every 34. A y of 252 is 88
        // below the corner, 32 into the first row's step, which is already the gap before the next
        // row.
        QTest::newRow("between rows") << true << 0 << 250 << 252 << -1;
        QTest::newRow("quit row, right edge") << true << 0 << 220 + 344 << 164 + 56 + 102 << 3;
        QTest::newRow("not paused") << false << 0 << 250 << 230 << -1;
        // This row and the next three probe both edges of the gap: 172 still belongs to the left
        // cell, 173 and 183 to none, and 184 to the right cell.
        QTest::newRow("left cell, right edge") << true << 1 << 220 + 172 << 164 + 50 << 10;
        QTest::newRow("gap between columns") << true << 1 << 220 + 173 << 164 + 50 << -1;
        QTest::newRow("gap, last column") << true << 1 << 220 + 183 << 164 + 50 << -1;
        QTest::newRow("right column") << true << 1 << 220 + 184 << 164 + 50 << 15;
        // Cells are numbered down the left column before the right one, five to a column, so the
        // right column's fifth cell is 10 + 5 + 4 = 19.
        QTest::newRow("fifth row right") << true << 1 << 220 + 340 << 164 + 80 + 136 << 19;
        QTest::newRow("back") << true << 1 << 300 << 164 + 230 << 20;
        QTest::newRow("below back") << true << 1 << 300 << 164 + 261 << -1;
        // Page 5 is none of the pages 0, 1 and 2 used by the other tests; it is expected to answer
        // like a slot page. The y lies one row step of 34 down, hence 10 + 1.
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
        // The level is 256 pixels wide at a volume of 1.5 and is held to that range at both ends.
        // Unity gives 256 / 1.5 = 170.67, cut to 170. NaN compares false with every number, so a
        // plain range check can let it through; it has to come out as 0.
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

    void fitLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cells");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QStringList>("fitted");
        const QString dot = QString::fromUtf8("\xC2\xB7");
        const QString cut = QString::fromUtf8("\xE2\x80\xA6");
        QTest::newRow("fits") << "Resume" << 6 << 1 << QStringList{"Resume"};
        // The first two hints with their dot take 17 characters, and the third would go past 20.
        // The line breaks at the second dot, which then stands on neither line.
        QTest::newRow("after a separator, which is left out")
            << "F5 save " + dot + " F8 load " + dot + " F11 fullscreen" << 20 << 3
            << QStringList{"F5 save " + dot + " F8 load", "F11 fullscreen"};
        QTest::newRow("at a blank") << "17 Dec 2026 19:36" << 11 << 2 << QStringList{"17 Dec 2026", "19:36"};
        // A word longer than the line offers no blank to break at, so it is split every 4 cells: 4
        // + 4 + 3 = 11 letters in the 3 lines allowed, with nothing cut.
        QTest::newRow("inside a long word") << "Unbreakable" << 4 << 3 << QStringList{"Unbr", "eaka", "ble"};
        // Seven cells of text and one for the ellipsis fill the 8 allowed. The ellipsis is three
        // bytes in UTF-8, so a width counted in bytes would cut the text sooner.
        QTest::newRow("cut on the last line") << "Quit to Library" << 8 << 1 << QStringList{"Quit to" + cut};
        // "17 Dec" fills its 6 cells exactly. The rest, "2026 19:36:05", is too long for the last
        // line and is cut back to its first word and the ellipsis, 5 cells.
        QTest::newRow("cut after wrapping")
            << "17 Dec 2026 19:36:05" << 6 << 2 << QStringList{"17 Dec", "2026" + cut};
        QTest::newRow("no room") << "Back" << 0 << 1 << QStringList{};
    }
    void fitLines()
    {
        QFETCH(QString, text);
        QFETCH(int, cells);
        QFETCH(int, lines);
        QStringList fitted;
        for (const std::string& line : hud::fitLines(text.toStdString(), cells, lines))
            fitted << QString::fromStdString(line);
        QTEST(fitted, "fitted");
    }

    void slotTextsAndPieces()
    {
        PlayHud hud = pausedHud(1, 0);
        // Only three labels are given, so slots past the end of the list read "Empty". Slots count
        // from 0 in the code and from 1 on the screen: index 3 shows as 4.
        hud.slotLabels = {"2024-01-02 10:00", "b", "c"};
        QCOMPARE(hud::slotCellText(hud, 0), std::string("1  2024-01-02 10:00"));
        QCOMPARE(hud::slotCellText(hud, 3), std::string("4  Empty"));
        QCOMPARE(hud::slotCellText(hud, 9), std::string("10  Empty"));

        // While paused the message bar stays away even with a message to show.
        hud.showMessage = true;
        hud.message = "Saved slot 1";
        hud.showVolume = true;
        // The order of the list is checked too: the toast comes before the panel. The toast starts
        // 140 pixels left of the middle, 800 / 2 - 140 = 260, and 64 above the area's bottom, 600
        // - 64 = 536.
        std::vector<hud::PiecePlacement> pieces = hud::duePieces(hud, 800, 600);
        QCOMPARE(pieces.size(), size_t(2));
        QCOMPARE(pieces[0].piece, hud::Piece::VolumeToast);
        QCOMPARE(pieces[0].x, 260);
        QCOMPARE(pieces[0].y, 536);
        QCOMPARE(pieces[1].piece, hud::Piece::PausePanel);
        hud.paused = false;
        QCOMPARE(hud::duePieces(hud, 800, 600).front().piece, hud::Piece::MessageBar);
    }

    // Every text of the pause panel lies whole inside its row or cell and
    // inside the window, however narrow: a play window for a tall handheld
    // picture, a small picture at three times its size, and the least window
    // the user can make, where only slot labels may be cut.
    void pausePanelTextsFitTheWindow_data()
    {
        QTest::addColumn<int>("baseWidth");
        QTest::addColumn<int>("baseHeight");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("whole");
        for (int page : {0, 1, 2}) {
            QTest::addRow("two screens at 256 x 384, page %d", page) << 256 << 384 << QSize() << page << true;
            QTest::addRow("160 x 144 at three times, page %d", page) << 160 << 144 << QSize() << page << true;
            QTest::addRow("least window, page %d", page) << 160 << 144 << LeastWindow << page << (page == 0);
        }
    }
    void pausePanelTextsFitTheWindow()
    {
        QFETCH(int, baseWidth);
        QFETCH(int, baseHeight);
        QFETCH(QSize, size);
        QFETCH(int, page);
        QFETCH(bool, whole);
        SdlVideo video;
        QVERIFY(openWindow(video, baseWidth, baseHeight, size));
        PlayHud hud = pausedHud(page, 3);
        // A label in the C locale's short format carries the seconds too.
        hud.slotLabels = {"17 Dec 2026 19:36", "Empty", "8 Jan 2027 07:05:09"};
        hud.slotLabels.resize(10, "Empty");
        video.setPlayHud(hud);
        video.present();
        video.present();
        int width = 0, height = 0;
        SDL_GetWindowSize(video.sdlWindow(), &width, &height);
        if (!size.isEmpty())
            QCOMPARE(QSize(width, height), size);
        SDL_Surface* picture = SDL_RenderReadPixels(video.sdlRenderer(), nullptr);
        QVERIFY(picture);
        // The layout is worked out for height - top, the area below the strip, and its panel is
        // then moved down by top, because the picture covers the whole window.
        const int top = video.menuBarHeight();
        const hud::PanelLayout layout = hud::pausePanelLayout(hud, width, height - top);
        const hud::Box panel{layout.panel.x, layout.panel.y + top, layout.panel.width, layout.panel.height};
        QVERIFY2(panel.x >= 0 && panel.y >= top && panel.x + panel.width <= width &&
                     panel.y + panel.height <= height,
                 qPrintable(
                     QString::asprintf("panel at %d,%d %dx%d", panel.x, panel.y, panel.width, panel.height)));
        // The title has the panel's top for itself.
        std::vector<hud::PanelEntry> entries = layout.entries;
        // The title is kept apart from the layout's entries, so it joins the copy under the
        // made-up item -2 and gets the same checks. Its box ends where the first entry begins,
        // which relies on that entry being the topmost.
        entries.push_back({-2, {0, 0, panel.width, entries.front().box.y}, layout.title});
        QStringList fullTexts{"Resume", "Save State", "Load State", "Quit to Library"};
        for (const hud::PanelEntry& entry : entries) {
            const hud::Box box{panel.x + entry.box.x, panel.y + entry.box.y, entry.box.width,
                               entry.box.height};
            QVERIFY2(!entry.text.lines.empty(), "an entry without text");
            // Equality works both ways: text clipped or drawn outside its box leaves too few
            // pixels, and a neighbour's text reaching in leaves too many. The expected count comes
            // from the fitted lines, so a shortened label is compared with its shortened form.
            QCOMPARE(inkIn(picture, box), inkOf(entry.text.lines));
            // Where labels may be shortened their words cannot match the full text, so only the
            // checks above apply.
            if (!whole)
                continue;
            QString full;
            if (entry.item == -2)
                full = page == 0 ? "PAUSED" : page == 1 ? "SAVE STATE" : "LOAD STATE";
            else if (page == 0)
                full = fullTexts.at(entry.item);
            else if (entry.item == hud::BackItem)
                full = "Back";
            else
                full = QString::fromStdString(hud::slotCellText(hud, entry.item - hud::FirstSlotCell));
            QCOMPARE(wordsOf(entry.text.lines), full.split(' ', Qt::SkipEmptyParts));
        }
        SDL_DestroySurface(picture);
    }

    // The hint strip and the volume toast stay inside a narrow window; the
    // hint keeps every word, on more lines when needed.
    void hintAndToastFitTheWindow_data()
    {
        QTest::addColumn<int>("baseWidth");
        QTest::addColumn<int>("baseHeight");
        QTest::addColumn<QSize>("size");
        QTest::newRow("two screens at 256 x 384") << 256 << 384 << QSize();
        QTest::newRow("least window") << 160 << 144 << LeastWindow;
    }
    void hintAndToastFitTheWindow()
    {
        QFETCH(int, baseWidth);
        QFETCH(int, baseHeight);
        QFETCH(QSize, size);
        SdlVideo video;
        QVERIFY(openWindow(video, baseWidth, baseHeight, size));
        PlayHud hud;
        hud.showMessage = true;
        hud.message = "F5 save \xC2\xB7 F8 load \xC2\xB7 F11 fullscreen";
        hud.showVolume = true;
        hud.volume = 1.5f;
        video.setPlayHud(hud);
        video.present();
        video.present();
        int width = 0, height = 0;
        SDL_GetWindowSize(video.sdlWindow(), &width, &height);
        const int top = video.menuBarHeight();
        SDL_Surface* picture = SDL_RenderReadPixels(video.sdlRenderer(), nullptr);
        QVERIFY(picture);
        for (const hud::PiecePlacement& piece : hud::duePieces(hud, width, height - top)) {
            QVERIFY2(piece.x >= 0 && piece.y >= 0 && piece.x + piece.width <= width &&
                         piece.y + piece.height <= height - top,
                     qPrintable(QString::asprintf("piece %d at %d,%d %dx%d", int(piece.piece), piece.x,
                                                  piece.y, piece.width, piece.height)));
            // The toast is checked for its place alone; the hint is checked for its text as well.
            if (piece.piece != hud::Piece::MessageBar)
                continue;
            const std::vector<std::string> lines = hud::messageLines(hud, piece.width);
            // The lines wrapped for the bar's width must hold the same words in the same order as
            // the message taken as one line.
            QCOMPARE(wordsOf(lines), wordsOf({hud.message}));
            QCOMPARE(inkIn(picture, {piece.x, piece.y + top, piece.width, piece.height}), inkOf(lines));
        }
        SDL_DestroySurface(picture);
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
        // The corners follow from the area: 768 / 2 - 180 = 204 for the panel, 768 / 2 - 140 = 244
        // for the toast, and 20 + 652 - 64 = 608 for the toast's top.
        const int x0 = 204, y0 = 210, tx = 244, ty = 608;
        const uint32_t dimmed = test::blended(0, 120, Green);
        QTest::newRow("message bar") << 0 << 400 << 22 << uint(test::blended(rgb(20, 20, 22), 210, Green));
        QTest::newRow("picture below the bar") << 0 << 400 << 60 << uint(Green);
        // At 0.75 the level is 128 pixels wide and covers offsets 0 to 127 of the track, which
        // starts 12 pixels into the toast. Offset 127 is thus its last pixel, and 130 in the next
        // row is bare track.
        QTest::newRow("toast level at 0.75") << 1 << tx + 12 + 127 << ty + 18 << uint(Accent);
        QTest::newRow("toast track past the level") << 1 << tx + 12 + 130 << ty + 18 << uint(rgb(70, 70, 74));
        QTest::newRow("toast box") << 1 << tx + 2 << ty + 2
                                   << uint(test::blended(rgb(28, 28, 30), 230, Green));
        // The paused setups leave showMessage set, so the bar would appear at this point if
        // pausing did not hold it back. What remains is black at an opacity of 120 out of 255 over
        // the green.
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
            // On the slot page a selection of 10 means Back, which hit testing reports as item 20.
            // On the main page 2 is the third row.
            hud.pauseSelection = setup == 2 ? 2 : 10;
        }
        video.setPlayHud(hud);
        video.present();
        const uint32_t seen = test::renderedPixel(video.sdlRenderer(), x, y);
        QVERIFY2(test::nearColour(seen, colour),
                 qPrintable(QString::asprintf("%06x, expected %06x", seen, colour)));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the code moc generates for it has to be
// included here, after the class.
VESMIRA_TEST_MAIN(TestPlayHud)
#include "tst_playhud.moc"
