/*
 * Checks the Game menu in two ways: its entry lists, built from a PlayHud and compared as data,
 * and a live SdlVideo window worked by synthetic mouse, wheel and key events. A live test pushes
 * an event, pumps it and then asks the window for the chosen id. Click positions come from the
 * menu's own geometry, so the sizes passed there must be the window's present size. In that
 * geometry column 0 is the dropdown and column 1 the open slot list. The list opens beside the
 * menu on a hover in a wide window, and in the menu's place on a click in a narrow one.
 */
#include "host/playhud.h"
#include "host/playmenu.h"
#include "host/sdlvideo.h"

#include "support/testenvironment.h"
#include "videotestsupport.h"

using namespace vesmira;

namespace {

// Ids of a list of entries; a separator counts as 0.
QList<int> ids(const std::vector<MenuItem>& items)
{
    // An entry that opens a submenu appears as -1, the id it carries, so it stays distinct from a
    // separator.
    QList<int> out;
    for (const MenuItem& item : items)
        out << (item.separator ? 0 : item.id);
    return out;
}

QList<int> greyed(const std::vector<MenuItem>& items)
{
    // Ids are collected rather than positions, so that the result can be compared with a range of
    // load ids.
    QList<int> out;
    for (const MenuItem& item : items) {
        if (!item.enabled)
            out << item.id;
    }
    return out;
}

QList<int> range(int first, int count, int step = 1)
{
    // For example, range(2003, 7) gives 2003 to 2009. A count of 0 gives an empty list.
    QList<int> out;
    for (int i = 0; i < count; ++i)
        out << first + i * step;
    return out;
}

void pump(SdlVideo& video)
{
    // A failed QVERIFY returns from this helper only. The failure is recorded, but the calling
    // test goes on unless it asks for it.
    bool quit = false;
    video.pumpEvents(quit);
    QVERIFY(!quit);
}

// Halves are rounded down, so the point lies inside any rectangle at least one pixel wide and
// high.
QPoint centre(const MenuRect& r)
{
    return {r.x + r.width / 2, r.y + r.height / 2};
}

void click(SdlVideo& video, QPoint p)
{
    // The position is in window coordinates, menu strip included. The event waits in SDL's queue
    // until pump() has it handled, so the result can be asked for as soon as this returns.
    test::pushMouseButton(video.sdlWindow(), float(p.x()), float(p.y()));
    pump(video);
}

void hover(SdlVideo& video, QPoint p)
{
    test::pushMouseMotion(video.sdlWindow(), float(p.x()), float(p.y()));
    pump(video);
}

// Three times the base size: 256 * 3 = 768 and 224 * 3 = 672.
constexpr int WindowWidth = 768, WindowHeight = 672; // a 256 x 224 base size

// Opens the Game menu and the submenu at `entry` of its dropdown.
void openSubmenu(SdlVideo& video, int entry)
{
    // Needs a window with room for the list beside the menu, as only there does a hover open it.
    // The geometry uses the fixed wide size, so callers create the window at 256 x 224 and do not
    // resize it beforehand.
    const PlayMenu& menu = video.gameMenu();
    click(video, centre(menu.titleRect()));
    QVERIFY(video.menuActive());
    hover(video, centre(menu.itemRect(0, entry, WindowWidth, WindowHeight)));
    QCOMPARE(menu.openSubmenu(), entry);
}

// These are positions in the dropdown, not ids: both entries carry the id -1, so the position
// alone tells them apart. gameMenuOrder() checks the order they rely on; an entry added above them
// shifts both.
constexpr int SaveStateEntry = 5;
constexpr int LoadStateEntry = 6;
constexpr int NarrowWidth = 256, NarrowHeight = 384; // two stacked screens

// Opens, by clicks, the Game menu and the slot list at `entry` of its
// dropdown in a window so narrow that the list takes the menu's place.
void openListInPlace(SdlVideo& video, int entry)
{
    QVERIFY(video.create("menu", 256, 224));
    SDL_SetWindowSize(video.sdlWindow(), NarrowWidth, NarrowHeight);
    // The resize has to be finished before the first click, because a resize that arrives while
    // the menu is open closes it.
    SDL_SyncWindow(video.sdlWindow());
    video.setPlayHud(PlayHud());
    const PlayMenu& menu = video.gameMenu();
    click(video, centre(menu.titleRect()));
    click(video, centre(menu.itemRect(0, entry, NarrowWidth, NarrowHeight)));
    QCOMPARE(menu.openSubmenu(), entry);
}

} // namespace

class TestPlayMenu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(test::initSdlVideo(), SDL_GetError()); }
    void cleanupTestCase() { SDL_Quit(); }

    void gameMenuOrder()
    {
        PlayHud hud;
        // The second argument is the always-on-top state, which shows as the check mark of the
        // entry at position 8.
        const MenuItem game = menu::gameMenu(hud, true);
        QCOMPARE(game.label, std::string("Game"));
        QCOMPARE(ids(game.submenu), (QList<int>{30, 35, 36, 31, 32, -1, -1, 33, 39, 0, 37}));
        // Label and shortcut are joined by a tab so that one list checks both. The separator has
        // neither and leaves an empty string.
        QStringList texts;
        for (const MenuItem& item : game.submenu)
            texts << QString::fromStdString(item.shortcut.empty() ? item.label
                                                                  : item.label + "\t" + item.shortcut);
        QCOMPARE(texts, (QStringList{"Pause\tP", "Reset\tF1", "Screenshot\tF12", "Quick Save\tF5",
                                     "Quick Load\tF8", "Save State", "Load State", "Fullscreen\tF11",
                                     "Always on Top", "", "Stop\tEsc"}));
        QVERIFY(game.submenu[8].checked);
        QVERIFY(!menu::gameMenu(hud, false).submenu[8].checked);
    }

    void slotLists_data()
    {
        QTest::addColumn<bool>("unlimited");
        QTest::addColumn<int>("slotCount");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QList<int>>("saveIds");
        QTest::addColumn<QList<int>>("loadIds");
        QTest::addColumn<QList<int>>("greyedIds");
        // Save ids start at 1000 and load ids at 2000, each plus the slot's index from 0. With
        // three of ten slots saved, indexes 3 to 9 cannot be loaded, so 2003 to 2009 are greyed.
        QTest::newRow("ten slots, three saved") << false << 10 << QStringList{"a", "b", "c"}
                                                << range(1000, 10) << range(2000, 10) << range(2003, 7);
        QTest::newRow("limited, count below one means ten")
            << false << 0 << QStringList{} << range(1000, 10) << range(2000, 10) << range(2000, 10);
        // Id 38 is "New slot", which heads the save list when slots are unlimited. With no slots
        // to follow, the separator is left out too, and the load list is empty.
        QTest::newRow("unlimited, none saved")
            << true << 0 << QStringList{} << QList<int>{38} << QList<int>{} << QList<int>{};
        // Ids keep the slot's index when gaps are dropped: indexes 0, 2 and 4 give 2000, 2002 and
        // 2004, not three ids in a row. "Empty" and an empty string both count as a gap. The save
        // list still offers all five slots.
        QTest::newRow("unlimited, gaps left out")
            << true << 5 << QStringList{"a", "Empty", "c", "", "e"} << (QList<int>{38, 0} + range(1000, 5))
            << QList<int>{2000, 2002, 2004} << QList<int>{};
        // The count of 1000 is held to 400, so the last save id is 1000 + 399 = 1399. The single
        // label gives a single load entry.
        QTest::newRow("at most 400") << true << 1000 << QStringList{"a"}
                                     << (QList<int>{38, 0} + range(1000, 400)) << QList<int>{2000}
                                     << QList<int>{};
    }
    void slotLists()
    {
        QFETCH(bool, unlimited);
        QFETCH(int, slotCount);
        QFETCH(QStringList, labels);
        PlayHud hud;
        hud.unlimitedSlots = unlimited;
        hud.slotCount = slotCount;
        for (const QString& label : labels)
            hud.slotLabels.push_back(label.toStdString());
        const std::vector<MenuItem> save = menu::saveSlotItems(hud);
        const std::vector<MenuItem> load = menu::loadSlotItems(hud);
        QTEST(ids(save), "saveIds");
        QTEST(ids(load), "loadIds");
        QTEST(greyed(load), "greyedIds");
        // An empty slot can be saved to just as a used one can, so the save list greys nothing in
        // these rows.
        QVERIFY(greyed(save).isEmpty());
    }

    void slotLabelTexts()
    {
        PlayHud hud;
        // The bytes FF and FE occur in no valid UTF-8 text. Only two labels are given, so the
        // third slot tests a missing label beside a broken one.
        hud.slotLabels = {"2024-05-01 12:00", "\xFF\xFE broken"};
        const std::vector<MenuItem> save = menu::saveSlotItems(hud);
        QCOMPARE(save[0].label, std::string("Slot 1  \xC2\xB7  2024-05-01 12:00"));
        // A label that is no UTF-8 shows as empty, and its load entry is greyed.
        QCOMPARE(save[1].label, std::string("Slot 2  \xC2\xB7  "));
        QCOMPARE(save[2].label, std::string("Slot 3  \xC2\xB7  Empty"));
        QVERIFY(!menu::loadSlotItems(hud)[1].enabled);
    }

    // Slot entries line up at their separator whatever the width of their
    // number: under the same label, slots 1 and 10 end in the same column.
    void slotEntriesLineUp()
    {
        SdlVideo video;
        QVERIFY(video.create("menu", 256, 224));
        // A black frame keeps the game picture free of the text colour that lastInk() searches
        // for.
        std::vector<uint32_t> frame(256 * 224, 0);
        video.setPixelFormat(RETRO_PIXEL_FORMAT_XRGB8888);
        video.upload(frame.data(), 256, 224, 256 * 4);
        // With no labels set, all the slot entries end in the same word, "Empty", and differ only
        // in their numbers. That makes their right ends comparable.
        video.setPlayHud(PlayHud());
        openSubmenu(video, SaveStateEntry);
        video.present();
        SDL_Surface* picture = SDL_RenderReadPixels(video.sdlRenderer(), nullptr);
        QVERIFY(picture);
        // Gives the rightmost x in the entry's row that has exactly the text colour, or -1 when
        // the row shows no text.
        const auto lastInk = [&](int entry) {
            const MenuRect r = video.gameMenu().itemRect(1, entry, WindowWidth, WindowHeight);
            int last = -1;
            for (int y = r.y; y < r.y + r.height; ++y) {
                for (int x = r.x; x < r.x + r.width; ++x) {
                    if (test::surfacePixel(picture, x, y) == test::rgb(245, 245, 247))
                        last = std::max(last, x);
                }
            }
            return last;
        };
        // Two rows without any text would agree at -1, so the comparison below means something
        // only once this holds.
        QVERIFY(lastInk(0) > 0);
        QCOMPARE(lastInk(9), lastInk(0));
        SDL_DestroySurface(picture);
    }

    // In a narrow play window the Game menu and its slot list stay inside
    // the window, long labels shortened: a window for two stacked screens,
    // and the least window.
    void menuFitsANarrowWindow_data()
    {
        QTest::addColumn<int>("baseWidth");
        QTest::addColumn<int>("baseHeight");
        QTest::addColumn<QSize>("size");
        QTest::newRow("two screens at 256 x 384") << 256 << 384 << QSize();
        QTest::newRow("least window")
            << 160 << 144 << QSize(LeastPicture.width, LeastPicture.height + PlayMenu::BarHeight);
    }
    void menuFitsANarrowWindow()
    {
        QFETCH(int, baseWidth);
        QFETCH(int, baseHeight);
        QFETCH(QSize, size);
        SdlVideo video;
        QVERIFY(video.create("menu", baseWidth, baseHeight));
        if (!size.isEmpty()) {
            SDL_SetWindowSize(video.sdlWindow(), size.width(), size.height());
            SDL_SyncWindow(video.sdlWindow());
        }
        // One data row leaves the size to create(), so the real size is read back. The geometry
        // calls below need it to aim the clicks.
        int width = 0, height = 0;
        SDL_GetWindowSize(video.sdlWindow(), &width, &height);
        std::vector<uint32_t> frame(size_t(baseWidth) * size_t(baseHeight), 0);
        video.setPixelFormat(RETRO_PIXEL_FORMAT_XRGB8888);
        video.upload(frame.data(), unsigned(baseWidth), unsigned(baseHeight), size_t(baseWidth) * 4);
        PlayHud hud;
        // Labels with seconds are long enough to need shortening in the narrow list.
        hud.slotLabels = {"17 Dec 2026 21:51:21", "8 Jan 2027 07:05:09"};
        video.setPlayHud(hud);
        const PlayMenu& menu = video.gameMenu();
        click(video, centre(menu.titleRect()));
        click(video, centre(menu.itemRect(0, SaveStateEntry, width, height)));
        QCOMPARE(menu.openSubmenu(), SaveStateEntry);
        video.present();
        SDL_Surface* picture = SDL_RenderReadPixels(video.sdlRenderer(), nullptr);
        QVERIFY(picture);
        for (const PlayMenu::PartPlacement& part : menu.visibleParts(width, height)) {
            const MenuRect r = part.rect;
            QVERIFY2(r.x >= 0 && r.x + r.width <= width,
                     qPrintable(QString::asprintf("part %d at %d, %d wide", int(part.part), r.x, r.width)));
            if (part.part != PlayMenu::Part::Submenu)
                continue;
            // The slot list's text stays clear of its edge.
            for (int y = r.y; y < r.y + r.height; ++y) {
                // The scan starts 4 pixels inside the list's right edge and runs to the window's
                // edge, so it finds text that touches the list's edge as well as text drawn past
                // it.
                for (int x = r.x + r.width - 4; x < width; ++x)
                    QVERIFY(test::surfacePixel(picture, x, y) != test::rgb(245, 245, 247));
            }
        }
        SDL_DestroySurface(picture);
    }

    // A player moves down the Game menu and clicks, in a window for two
    // stacked screens, the least window and a wide one: every entry is in
    // sight and each command is chosen by its own click; a click on "Save
    // State" or "Load State" (and the later presses of a double or triple
    // click) opens the slot list and acts on nothing, whatever lay under the
    // pointer; a slot is chosen by a click of its own.
    void everyEntryByClick_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("two screens, 256 x 384") << QSize(256, 384);
        QTest::newRow("least window, 160 x 164") << QSize(160, 164);
        QTest::newRow("wide, 768 x 672") << QSize(768, 672);
    }
    void everyEntryByClick()
    {
        QFETCH(QSize, size);
        SdlVideo video;
        QVERIFY(video.create("menu", 256, 224));
        SDL_SetWindowSize(video.sdlWindow(), size.width(), size.height());
        SDL_SyncWindow(video.sdlWindow());
        int width = 0, height = 0;
        SDL_GetWindowSize(video.sdlWindow(), &width, &height);
        QCOMPARE(QSize(width, height), size);
        PlayHud hud;
        hud.slotLabels = {"17 Dec 2026 21:51:21", "8 Jan 2027 07:05:09", "9 Jan 2027 13:44:00"};
        video.setPlayHud(hud);
        const PlayMenu& menu = video.gameMenu();
        const auto inSight = [&](const MenuRect& r) {
            return r.width > 0 && r.x >= 0 && r.y >= 0 && r.x + r.width <= width && r.y + r.height <= height;
        };

        // A second set of entries from the same PlayHud tells which positions are separators,
        // which open a list and what ids to expect. It is matched to the open menu by position, so
        // both must have the same order.
        const std::vector<MenuItem> entries = menu::gameMenu(hud, false).submenu;
        for (size_t target = 0; target < entries.size(); ++target) {
            if (entries[target].separator)
                continue;
            const QByteArray name = QByteArray::fromStdString(entries[target].label);
            // Each round must begin with the menu closed, as a click on the title would close an
            // open one. Every path through the loop ends with that checked.
            click(video, centre(menu.titleRect()));
            QVERIFY(video.menuActive());
            // The pointer passes over each entry on the way down, as a hand would move it. On the
            // way to "Stop", position 10, it crosses "Save State" and "Load State" at 5 and 6; a
            // list that took the menu's place on a mere hover would then lie over the target.
            for (size_t i = 0; i <= target; ++i) {
                const MenuRect entry = menu.itemRect(0, int(i), width, height);
                QVERIFY2(inSight(entry), name.constData());
                hover(video, centre(entry));
            }
            const QPoint at = centre(menu.itemRect(0, int(target), width, height));
            click(video, at);
            if (entries[target].submenu.empty()) {
                QCOMPARE(video.consumeMenuAction(), entries[target].id);
                QVERIFY(!video.menuActive());
                continue;
            }
            QVERIFY2(video.consumeMenuAction() == -1, name.constData());
            QCOMPARE(menu.openSubmenu(), int(target));
            // SDL counts the presses of a quick series: 2 for the second, 3 for the third. They
            // land on the point of the first press, where the newly opened list may now have a row
            // of its own.
            for (Uint8 clicks : {2, 3}) {
                test::pushMouseButton(video.sdlWindow(), float(at.x()), float(at.y()), SDL_BUTTON_LEFT,
                                      clicks);
                pump(video);
                QVERIFY2(video.consumeMenuAction() == -1, name.constData());
                QVERIFY(video.menuActive());
            }

            // Slot 2 has a label, so it can be chosen in the load list as well. The expected id is
            // the list's base plus index 1.
            const MenuRect slot2 = menu.itemRect(1, 1, width, height);
            QVERIFY2(inSight(slot2), name.constData());
            hover(video, centre(slot2));
            click(video, centre(slot2));
            const int base = int(target) == SaveStateEntry ? menu::SaveSlotBase : menu::LoadSlotBase;
            QCOMPARE(video.consumeMenuAction(), base + 1);
            QVERIFY(!video.menuActive());
        }
    }

    // A slot list in the menu's place hides the menu: a click below a list
    // shorter than the menu, where a hidden entry lies, acts on nothing.
    // The row at the list's top leads back to the Game menu, whose entries
    // then answer clicks again.
    void listInPlaceLeadsBack_data()
    {
        QTest::addColumn<bool>("unlimited");
        QTest::addColumn<int>("slotCount");
        QTest::addColumn<int>("entry");
        QTest::newRow("ten slots") << false << 10 << LoadStateEntry;
        // With no slots, the list below its back row is just "New slot". It ends well above the
        // bottom of the menu it hides, which leaves hidden entries for the clicks below to aim at.
        QTest::newRow("unlimited, none saved: a short list") << true << 0 << SaveStateEntry;
    }
    void listInPlaceLeadsBack()
    {
        QFETCH(bool, unlimited);
        QFETCH(int, slotCount);
        QFETCH(int, entry);
        SdlVideo video;
        QVERIFY(video.create("menu", 256, 224));
        SDL_SetWindowSize(video.sdlWindow(), 256, 384);
        SDL_SyncWindow(video.sdlWindow());
        PlayHud hud;
        hud.unlimitedSlots = unlimited;
        hud.slotCount = slotCount;
        video.setPlayHud(hud);
        const PlayMenu& menu = video.gameMenu();
        // Call it with the menu closed: a click on the title of an open menu closes it.
        const auto openList = [&] {
            click(video, centre(menu.titleRect()));
            click(video, centre(menu.itemRect(0, entry, 256, 384)));
        };
        openList();
        QCOMPARE(menu.openSubmenu(), entry);
        QVERIFY(menu.submenuInPlace(entry, 256));
        const MenuRect list = menu.submenuRect(256, 384);
        // itemRect() still gives the places of the hidden entries. Those whose centre lies above
        // the list's bottom are passed over, as a click there would belong to the list. A click
        // further down closes the whole menu without a choice, so the list is opened again for the
        // next round.
        for (int hidden = 0; hidden < int(menu.model().submenu.size()); ++hidden) {
            const QPoint at = centre(menu.itemRect(0, hidden, 256, 384));
            if (at.y() < list.y + list.height)
                continue;
            click(video, at);
            QVERIFY2(video.consumeMenuAction() == -1, menu.model().submenu[size_t(hidden)].label.c_str());
            QVERIFY(!video.menuActive());
            openList();
            QCOMPARE(menu.openSubmenu(), entry);
        }
        const MenuRect back = menu.backRect(256, 384);
        QVERIFY(back.width > 0);
        click(video, centre(back));
        // The way back closes the list alone: no submenu is open, the menu itself stays, and
        // nothing has been chosen.
        QCOMPARE(menu.openSubmenu(), -1);
        QVERIFY(video.menuActive());
        QCOMPARE(video.consumeMenuAction(), -1);
        // Position 6 + 4 = 10 is "Stop", the last entry. The check just above found no choice
        // waiting, so this id can only come from the click on it.
        click(video, centre(menu.itemRect(0, LoadStateEntry + 4, 256, 384)));
        QCOMPARE(video.consumeMenuAction(), int(menu::Stop));
    }

    // The window system counts each button's clicks apart: a press of
    // another button between the presses of the left click that put a list
    // in the menu's place (or the menu back in the list's) leaves the rest
    // of that click acting on nothing.
    void restOfAColumnClickPastAnotherButton_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("backRow");
        QTest::newRow("right press, the list opened") << int(SDL_BUTTON_RIGHT) << false;
        QTest::newRow("middle press, the list opened") << int(SDL_BUTTON_MIDDLE) << false;
        QTest::newRow("right press, back to the menu") << int(SDL_BUTTON_RIGHT) << true;
    }
    void restOfAColumnClickPastAnotherButton()
    {
        QFETCH(int, button);
        QFETCH(bool, backRow);
        SdlVideo video;
        openListInPlace(video, SaveStateEntry);
        // Failed checks in openListInPlace() return from that helper alone. Without this the test
        // would go on with a list that never opened and report misleading failures.
        if (QTest::currentTestFailed())
            return;
        const PlayMenu& menu = video.gameMenu();
        // The press that opened the list fell on this point. For the back row the point moves
        // there, and one more click brings the menu back, so in both cases the later presses hit
        // the spot where the column last changed.
        QPoint at = centre(menu.itemRect(0, SaveStateEntry, NarrowWidth, NarrowHeight));
        if (backRow) {
            at = centre(menu.backRect(NarrowWidth, NarrowHeight));
            click(video, at);
            QCOMPARE(menu.openSubmenu(), -1);
        }
        // The other button starts a series of its own at 1, while the left button's goes on with 2
        // and 3 below. Code that remembers only the last press of any button would take those two
        // for new clicks.
        test::pushMouseButton(video.sdlWindow(), float(at.x()), float(at.y()), Uint8(button), 1);
        pump(video);
        for (Uint8 clicks : {2, 3}) {
            test::pushMouseButton(video.sdlWindow(), float(at.x()), float(at.y()), SDL_BUTTON_LEFT, clicks);
            pump(video);
            QCOMPARE(video.consumeMenuAction(), -1);
            QVERIFY(video.menuActive());
            // Whichever column the first press brought up has to stay: the menu, shown as -1, or
            // the save list at position 5.
            QCOMPARE(menu.openSubmenu(), backRow ? -1 : SaveStateEntry);
        }
    }

    // A list opened beside the menu would come to lie over it, under the
    // pointer, if the window were made narrow while it is open: resizing
    // closes the menu, as it closes a native one.
    void resizingClosesTheMenu()
    {
        SdlVideo video;
        QVERIFY(video.create("menu", 256, 224));
        video.setPlayHud(PlayHud());
        openSubmenu(video, SaveStateEntry);
        // Going from 768 to 256 pixels wide would turn a list beside the menu into one in its
        // place. The pump lets SdlVideo learn of the new size; until then the menu has no reason
        // to close.
        SDL_SetWindowSize(video.sdlWindow(), 256, 384);
        SDL_SyncWindow(video.sdlWindow());
        pump(video);
        QVERIFY(!video.menuActive());
        QCOMPARE(video.consumeMenuAction(), -1);
    }

    // The rest of a double or triple click whose first press chose an entry
    // of the Game menu lands, once the menu has closed, on what lay beneath
    // it: the pause panel, in a small window. It acts on nothing there; a
    // click of its own does.
    void restOfAMenuClickActsOnNothingBelow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("two screens, 256 x 384") << QSize(256, 384);
        QTest::newRow("least window, 160 x 164") << QSize(160, 164);
    }
    void restOfAMenuClickActsOnNothingBelow()
    {
        QFETCH(QSize, size);
        SdlVideo video;
        QVERIFY(video.create("menu", 256, 224));
        SDL_SetWindowSize(video.sdlWindow(), size.width(), size.height());
        SDL_SyncWindow(video.sdlWindow());
        PlayHud hud;
        hud.paused = true;
        video.setPlayHud(hud);
        const PlayMenu& menu = video.gameMenu();
        const std::vector<MenuItem> entries = menu::gameMenu(hud, false).submenu;
        // Counts the entries that lie over an item of the pause panel. The check at the end keeps
        // the test from passing when no entry does and nothing was tried.
        int overPanel = 0;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].separator || !entries[i].submenu.empty())
                continue;
            const QPoint at = centre(menu.itemRect(0, int(i), size.width(), size.height()));
            // Asked while the menu is closed, this gives the pause panel's item at the entry's
            // centre, the one the late presses could set off. A negative result means no item lies
            // there, so the entry has nothing to show.
            const int below = video.hitTest(at.x(), at.y());
            if (below < 0)
                continue;
            ++overPanel;
            const QByteArray name = QByteArray::fromStdString(entries[i].label);
            click(video, centre(menu.titleRect()));
            hover(video, at);
            click(video, at);
            // The menu's choice and the pause panel's are fetched by separate calls,
            // consumeMenuAction() here and consumeAction() below, so a press that slips through to
            // the panel is not mistaken for the menu's own choice.
            QCOMPARE(video.consumeMenuAction(), entries[i].id);
            QVERIFY(!video.menuActive());
            for (Uint8 clicks : {2, 3}) {
                test::pushMouseButton(video.sdlWindow(), float(at.x()), float(at.y()), SDL_BUTTON_LEFT,
                                      clicks);
                pump(video);
                QVERIFY2(video.consumeAction() == hud::NoItem, name.constData());
            }
            // A new click at the same point does reach the panel, which shows that only the rest
            // of the old series was held back and the panel was not left dead.
            click(video, at);
            QCOMPARE(video.consumeAction(), below);
        }
        QVERIFY(overPanel > 0);
    }

    void choiceIsTakenOnce()
    {
        SdlVideo video;
        QVERIFY(video.create("menu", 256, 224));
        PlayHud hud;
        hud.slotLabels = {"a", "b", "c"};
        video.setPlayHud(hud);
        QCOMPARE(video.menuBarHeight(), PlayMenu::BarHeight);
        QVERIFY(!video.menuActive());

        openSubmenu(video, SaveStateEntry);
        click(video, centre(video.gameMenu().itemRect(1, 2, WindowWidth, WindowHeight)));
        QVERIFY(!video.menuActive());
        // The third save slot is 1000 + 2. Asking again must not report it a second time, or a
        // caller that asks regularly would save over and over.
        QCOMPARE(video.consumeMenuAction(), 1002);
        QCOMPARE(video.consumeMenuAction(), -1);
        int x = 0, y = 0;
        QVERIFY2(!video.consumeClick(x, y), "a click taken by the menu is not the game's");
    }

    void greyedEntryDoesNothing()
    {
        SdlVideo video;
        QVERIFY(video.create("menu", 256, 224));
        PlayHud hud;
        hud.slotLabels = {"a"};
        video.setPlayHud(hud);
        openSubmenu(video, LoadStateEntry);
        // Only the first slot has a label, so position 4, the fifth slot, is greyed. The click
        // leaves the menu open, which is why the next one can go straight to the first slot.
        click(video, centre(video.gameMenu().itemRect(1, 4, WindowWidth, WindowHeight)));
        QVERIFY(video.menuActive());
        QCOMPARE(video.consumeMenuAction(), -1);
        click(video, centre(video.gameMenu().itemRect(1, 0, WindowWidth, WindowHeight)));
        QCOMPARE(video.consumeMenuAction(), 2000);
    }

    void closing_data()
    {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("escape") << true;
        QTest::newRow("click outside") << false;
    }
    void closing()
    {
        QFETCH(bool, byEscape);
        SdlVideo video;
        QVERIFY(video.create("menu", 256, 224));
        click(video, centre(video.gameMenu().titleRect()));
        QVERIFY(video.menuActive());
        // The point 600, 500 lies on the picture, away from the open dropdown. Escape and this
        // click should have the same outcome: the menu closes and nothing is chosen.
        if (byEscape)
            test::pushKeyDown(video.sdlWindow(), SDL_SCANCODE_ESCAPE);
        else
            test::pushMouseButton(video.sdlWindow(), 600, 500);
        pump(video);
        QVERIFY(!video.menuActive());
        QCOMPARE(video.consumeMenuAction(), -1);
        int x = 0, y = 0;
        // The click that closes the menu is used up by doing so; the game must not see it as well.
        QVERIFY(!video.consumeClick(x, y));
        // Once closed, a click on the picture is the game's again.
        test::pushMouseButton(video.sdlWindow(), 600, 500);
        pump(video);
        QVERIFY(video.consumeClick(x, y));
    }

    void tallSubmenuScrolls()
    {
        SdlVideo video;
        QVERIFY(video.create("menu", 256, 224));
        PlayHud hud;
        hud.unlimitedSlots = true;
        hud.slotCount = 400;
        video.setPlayHud(hud);
        openSubmenu(video, SaveStateEntry);
        const PlayMenu& menu = video.gameMenu();
        const MenuRect column = menu.submenuRect(WindowWidth, WindowHeight);
        // Too tall for the window, the list takes its full height, starting at the very top and so
        // covering the menu strip's rows too.
        QCOMPARE(column.y, 0);
        QCOMPARE(column.height, WindowHeight);
        const int last = 2 + 399; // after "New slot" and the separator
        // Before any scrolling the last entry's place lies below the window. itemRect() reports it
        // all the same, so a place is not by itself a sign that the entry can be seen.
        QVERIFY(menu.itemRect(1, last, WindowWidth, WindowHeight).y > WindowHeight);
        // All 200 notches are queued and handled by a single pump, with the pointer inside the
        // list's column. Together they have to bring the last of the 402 rows into the window.
        for (int i = 0; i < 200; ++i)
            test::pushMouseWheel(video.sdlWindow(), float(column.x + 10), 300, -1);
        pump(video);
        const MenuRect lastRect = menu.itemRect(1, last, WindowWidth, WindowHeight);
        QVERIFY(lastRect.y + lastRect.height <= WindowHeight);
        click(video, centre(lastRect));
        // Position 401 less the two rows above the slots is index 399, hence 1000 + 399. It also
        // shows that clicks follow the scrolled places.
        QCOMPARE(video.consumeMenuAction(), 1399);
    }

    void rebuiltWhenOpened()
    {
        SdlVideo video;
        QVERIFY(video.create("menu", 256, 224));
        PlayHud hud;
        video.setPlayHud(hud);
        // The entries reflect the PlayHud set last and the window's own state. Here no slot is
        // saved and the window is not kept on top, so the first load entry is greyed and position
        // 8 is unchecked.
        click(video, centre(video.gameMenu().titleRect()));
        QVERIFY(video.gameMenu().model().submenu[LoadStateEntry].submenu[0].enabled == false);
        QVERIFY(!video.gameMenu().model().submenu[8].checked);
        // A second click on the title closes the menu. It has to be closed before the changes
        // below, since they are to show at the next opening.
        click(video, centre(video.gameMenu().titleRect()));
        QVERIFY(!video.menuActive());

        // A save and an always-on-top switch from the keyboard both show the
        // next time the menu opens.
        hud.slotLabels = {"2024-05-01 12:00"};
        video.setPlayHud(hud);
        QVERIFY(video.toggleAlwaysOnTop());
        click(video, centre(video.gameMenu().titleRect()));
        // Taken only after the menu has opened again, so that the reference is to the rebuilt
        // entries and not to those of the first opening.
        const MenuItem& game = video.gameMenu().model();
        QCOMPARE(game.submenu[LoadStateEntry].submenu[0].label,
                 std::string("Slot 1  \xC2\xB7  2024-05-01 12:00"));
        QVERIFY(game.submenu[LoadStateEntry].submenu[0].enabled);
        QVERIFY(game.submenu[8].checked);
    }

    void barTakesTheTopOfTheWindow()
    {
        SdlVideo video;
        QVERIFY(video.create("menu", 256, 224));
        PlayHud hud;
        hud.paused = true;
        video.setPlayHud(hud);
        // Below the strip the area is 768 x 652: the panel's corner is 204, 190.
        QCOMPARE(video.hitTest(204 + 20, 20 + 190 + 56), 0);
        // The first row starts at 20 + 190 + 56 = 266 in the window. Without the strip's 20 the
        // point is at 246, only 36 below the panel's corner, where the title stands and no row.
        QCOMPARE(video.hitTest(204 + 20, 190 + 56), -1);
        // A click on the strip beside "Game" belongs to neither menu nor game.
        test::pushMouseButton(video.sdlWindow(), 400, 5);
        pump(video);
        int x = 0, y = 0;
        QVERIFY(!video.consumeClick(x, y));
        QVERIFY(!video.menuActive());

        // Some video drivers cannot go fullscreen. That says nothing about the menu, so the
        // remaining checks are skipped rather than failed.
        if (!video.setFullscreen(true))
            QSKIP("The video driver refuses fullscreen");
        QCOMPARE(video.menuBarHeight(), 0);
        // In a window this point belongs to the menu strip. In fullscreen the strip has no height,
        // so the same click must reach the game and open no menu.
        test::pushMouseButton(video.sdlWindow(), 10, 5);
        pump(video);
        QVERIFY(!video.menuActive());
        QVERIFY(video.consumeClick(x, y));
        QVERIFY(video.setFullscreen(false));
        QCOMPARE(video.menuBarHeight(), PlayMenu::BarHeight);
    }
};

VESMIRA_TEST_MAIN(TestPlayMenu)
#include "tst_playmenu.moc"
