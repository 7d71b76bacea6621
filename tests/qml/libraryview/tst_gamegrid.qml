import QtQuick
import QtTest
import Vesmira 1.0
import "helpers.js" as Helpers

// The game grid and list with their header, over the generated library.
Item {
    id: root
    width: 1000
    height: 700

    GameGrid {
        id: games
        anchors.fill: parent
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    TestCase {
        name: "GameGrid"
        when: windowShown

        property var grid: Helpers.findChild(games, "grid")
        property var list: Helpers.findChild(games, "list")
        property var header: Helpers.findChild(games, "header")
        property var emptyText: Helpers.findChild(games, "emptyText")
        property var countLine: Helpers.findChild(games, "gameCount")

        function init() {
            Helpers.resetView()
            fixture.clearLaunches()
            // The pointer rests outside every card.
            mouseMove(root, root.width - 1, root.height - 1)
        }

        function cleanupTestCase() {
            Helpers.resetView()
        }

        function titlesOf(view) {
            let items = []
            for (let i = 0; i < view.count; ++i) {
                const item = view.itemAtIndex(i)
                if (item)
                    items.push(item.title)
            }
            return items
        }

        function test_whatShows_data() {
            return [
                { tag: "all", system: "all", search: "", header: true, empty: "", count: "9 Games" },
                { tag: "one game", system: "nds", search: "", header: true, empty: "", count: "1 Game" },
                { tag: "system without games", system: "psx", search: "", header: true,
                  empty: "No games in this system.", count: "0 Games" },
                { tag: "no favourites", system: "favorites", search: "", header: true, empty: "No favorites yet." },
                { tag: "none played", system: "recent", search: "", header: true,
                  empty: "No recently played games." },
                { tag: "search wins over favourites", system: "favorites", search: "zzz", header: true,
                  empty: "No games match your search." },
                { tag: "search without results", system: "all", search: "zzz", header: true,
                  empty: "No games match your search." }
            ]
        }

        function test_whatShows(data) {
            library.currentSystem = data.system
            library.search = data.search
            compare(header.visible, data.header)
            compare(emptyText.visible, data.empty !== "")
            if (data.empty !== "")
                compare(emptyText.text, data.empty)
            if (data.count)
                compare(countLine.text, data.count)
            compare(grid.visible, data.empty === "")
            verify(!list.visible)
        }

        // At the window's least width with the details pane open the grid is
        // 395 px wide: a long title is cut before the sort and view controls.
        function test_longTitleElidesBeforeTheControls_data() {
            return [{ tag: "grid", mode: "grid" }, { tag: "list", mode: "list" }]
        }
        function test_longTitleElidesBeforeTheControls(data) {
            const title = Helpers.findChild(games, "viewTitle")
            const controls = Helpers.findChild(games, "headerControls")
            verify(controls !== null, "no header controls")
            library.viewMode = data.mode
            library.currentSystem = "nes"
            compare(title.text, "Nintendo Entertainment System")
            verify(!title.truncated)
            root.width = 395
            tryVerify(() => !isPolishScheduled(controls))
            verify(title.truncated)
            const titleRight = title.mapToItem(header, title.width, 0).x
            verify(titleRight <= controls.x - 8, "title ends at " + titleRight + ", controls start at " + controls.x)
            root.width = 1000
            verify(!title.truncated)
        }

        function test_searchFilters() {
            library.search = "mario"
            tryCompare(grid, "count", 2)
            compare(titlesOf(grid).sort(), ["Mario Kart DS", "Super Mario World"])
            compare(countLine.text, "2 Games")
        }

        // A longer search keeps the view's items; its games still show from
        // the first row, wherever the view was scrolled to.
        function test_searchShowsFromTheTop() {
            library.coverSize = 1
            root.height = 400
            tryVerify(() => grid.contentHeight > grid.height + 400)
            grid.contentY = grid.originY + grid.contentHeight - grid.height
            library.search = "r"
            tryVerify(() => grid.count > 2 && grid.count < 9)
            library.search = "ar"
            tryCompare(grid, "contentY", grid.originY)
            verify(grid.contentHeight > grid.height)
            root.height = 700
        }

        function test_cardSize_data() {
            return [
                { tag: "0", size: 0, w: 118, h: 196 },
                { tag: "0.25", size: 0.25, w: 139, h: 230 },
                { tag: "0.5", size: 0.5, w: 159, h: 263 },
                { tag: "0.75", size: 0.75, w: 180, h: 297 },
                { tag: "1", size: 1, w: 200, h: 330 }
            ]
        }

        function test_cardSize(data) {
            library.coverSize = data.size
            compare(grid.cardW, data.w)
            compare(grid.cardH, data.h)
            compare(grid.cellWidth, data.w + 18)
            compare(grid.cellHeight, data.h + 16)
            const card = grid.itemAtIndex(0)
            compare(card.width, data.w)
            compare(card.height, data.h)
        }

        function test_sizeSliderWritesCoverSize() {
            const slider = Helpers.findChild(games, "sizeSlider")
            mouseClick(slider, slider.leftPadding + slider.availableWidth, slider.height / 2)
            fuzzyCompare(library.coverSize, 1, 0.02)
            compare(grid.cardW, Math.round(118 + 82 * library.coverSize))
        }

        function test_switchToList() {
            const slider = Helpers.findChild(games, "sizeSlider")
            mouseClick(Helpers.findChild(games, "listModeButton"))
            compare(library.viewMode, "list")
            verify(list.visible)
            verify(!grid.visible)
            verify(!slider.visible)
            tryCompare(list, "count", 9)
            mouseClick(Helpers.findChild(games, "gridModeButton"))
            compare(library.viewMode, "grid")
            verify(grid.visible)
            verify(slider.visible)
        }

        function test_sortButtons() {
            const recent = Helpers.findChild(games, "sort_recent")
            const title = Helpers.findChild(games, "sort_title")
            compare(title.color, Theme.accent)
            const spy = spyComponent.createObject(root, { target: library, signalName: "sortModeChanged" })
            mouseClick(title)
            compare(spy.count, 0, "the active sort button changes nothing")
            mouseClick(recent)
            compare(library.sortMode, "recent")
            compare(recent.color, Theme.accent)
            compare(title.color, Theme.cardBg)

            // A played game comes first in that order.
            const played = fixture.rom("snes/F-Zero.sfc")
            fixture.markPlayed(played)
            tryVerify(() => titlesOf(grid)[0] === "F-Zero")
            mouseClick(title)
            tryVerify(() => titlesOf(grid)[0] === "Advance Wars")
            // Back to never played: the entry goes and a rescan brings it back.
            library.removeGame(played)
            library.rescan()
            tryCompare(library, "scanning", false, 20000)
            tryCompare(grid, "count", 9)
        }

        function test_heartButton() {
            const heart = Helpers.findChild(games, "heartButton")
            const area = Helpers.findChild(games, "heartArea")
            compare(heart.opacity, 0.4)
            mouseMove(heart)
            compare(heart.tip, "Select a game, then click the heart to favorite it")
            mouseClick(heart)
            compare(library.favoritesCount, 0, "nothing happens without a selection")

            const path = fixture.rom("gba/Golden Sun.gba")
            library.selectGame(path)
            compare(heart.opacity, 1)
            compare(heart.tip, "Add to favorites")
            mouseClick(heart)
            verify(library.selectedGame.favorite)
            compare(heart.color, Theme.accent)
            compare(heart.tip, "Remove from favorites")
            mouseClick(heart)
            verify(!library.selectedGame.favorite)
        }

        // The card: selection, play, heart, badge, system line.
        function test_cardClicksToggleSelection() {
            const card = Helpers.delegateOf(grid, "Sonic")
            const path = fixture.rom("genesis/Sonic.md")
            mouseClick(card, 20, 20)
            compare(library.selectedPath, path)
            mouseClick(card, 20, 20)
            compare(library.selectedPath, "")
            // Two quick clicks toggle twice and launch nothing.
            mouseDoubleClickSequence(card, 20, 20)
            compare(library.selectedPath, "")
            compare(fixture.launches.length, 0)
        }

        function test_cardPlayButtonLaunches() {
            const card = Helpers.delegateOf(grid, "Metroid")
            mouseMove(card, card.width / 2, card.height / 2)
            tryVerify(() => card.hovered)
            const play = Helpers.findChild(card, "playMouse")
            verify(play.visible)
            mouseClick(play)
            compare(fixture.launches, [fixture.rom("nes/Metroid.nes") + "|fceumm|false"])
        }

        function test_cardHeart() {
            const card = Helpers.delegateOf(grid, "F-Zero")
            const heartRow = Helpers.findChild(card, "favoriteButton")
            verify(!heartRow.visible, "no heart at rest on a game that is no favourite")
            mouseMove(card, card.width / 2, card.height / 2)
            tryVerify(() => heartRow.visible)
            mouseClick(Helpers.findChild(card, "heartMouse"))
            verify(card.favorite)
            compare(library.favoritesCount, 1)
            compare(Helpers.findChild(card, "heart").color, Qt.color("#ff4d6d"))
            mouseMove(root, root.width - 1, root.height - 1)
            tryVerify(() => !card.hovered)
            verify(heartRow.visible, "a favourite shows its heart at rest")
            library.toggleFavorite(card.path)
            verify(!heartRow.visible)
        }

        function test_cardBadgeAndSystemLine() {
            const kart = Helpers.delegateOf(grid, "Mario Kart DS")
            const zelda = Helpers.delegateOf(grid, "Zelda")
            verify(Helpers.findChild(kart, "biosBadge").visible)
            verify(!Helpers.findChild(zelda, "biosBadge").visible)
            verify(Helpers.findChild(zelda, "systemLine").visible)
            compare(Helpers.findChild(zelda, "systemLine").text, "Nintendo Entertainment System")
            library.currentSystem = "nes"
            const inSystem = Helpers.delegateOf(grid, "Zelda")
            verify(!Helpers.findChild(inSystem, "systemLine").visible)
        }

        function test_cardPlaceholder() {
            const climber = Helpers.delegateOf(grid, "ice climber")
            verify(Helpers.findChild(climber, "placeholder").visible)
            compare(Helpers.findChild(climber, "initial").text, "I")
            const zelda = Helpers.delegateOf(grid, "Zelda")
            tryVerify(() => Helpers.findChild(zelda, "coverImage").status === Image.Ready)
            verify(!Helpers.findChild(zelda, "placeholder").visible)
            // Decoded for the card's box, not at the file's 600 x 840.
            verify(Helpers.findChild(zelda, "coverImage").sourceSize.width <= 320)
        }

        // A right click opens the game's menu and keeps the selection.
        function test_cardMenu() {
            const path = fixture.rom("nes/Metroid.nes")
            library.selectGame(path)
            const card = Helpers.delegateOf(grid, "Golden Sun")
            mouseClick(card, 30, 30, Qt.RightButton)
            compare(library.selectedPath, path)
            verify(waitForMenu(card))
            compare(menuTexts(card), ["Play", "Favorite", "Download Cover", "Show in File Manager", "", "Remove from Library"])
            openMenu(card).close()
        }

        function openMenu(owner) {
            const loader = findChild(owner, "gameMenu")
            return loader ? loader.item : null
        }

        function waitForMenu(owner) {
            tryVerify(() => openMenu(owner) && openMenu(owner).opened)
            return openMenu(owner)
        }

        function menuTexts(owner) {
            const menu = openMenu(owner)
            let texts = []
            for (let i = 0; i < menu.count; ++i) {
                const item = menu.itemAt(i)
                texts.push(item.text !== undefined ? item.text : "")
            }
            return texts
        }

        function triggerMenu(owner, text) {
            const menu = openMenu(owner)
            for (let i = 0; i < menu.count; ++i) {
                const item = menu.itemAt(i)
                if (item.text === text) {
                    mouseClick(item)
                    return
                }
            }
            fail("no menu item " + text)
        }

        // In the favourites view, "Remove Favorite" removes the card at once.
        function test_removeFavoriteInFavoritesView() {
            library.toggleFavorite(fixture.rom("snes/F-Zero.sfc"))
            library.toggleFavorite(fixture.rom("gba/Golden Sun.gba"))
            library.currentSystem = "favorites"
            tryCompare(grid, "count", 2)
            const card = Helpers.delegateOf(grid, "F-Zero")
            mouseClick(card, 30, 30, Qt.RightButton)
            waitForMenu(card)
            compare(menuTexts(card)[1], "Remove Favorite")
            triggerMenu(card, "Remove Favorite")
            tryCompare(grid, "count", 1)
            compare(countLine.text, "1 Game")
            // The view lays its delegates out again on its next polish.
            tryVerify(() => titlesOf(grid).join() === "Golden Sun")
            library.toggleFavorite(fixture.rom("gba/Golden Sun.gba"))
        }

        // The list: a click selects, a double click selects and launches, a
        // right click opens the menu without touching the selection.
        function test_listRowGestures() {
            library.viewMode = "list"
            tryCompare(list, "count", 9)
            const row = Helpers.delegateOf(list, "Super Mario World")
            const path = fixture.rom("snes/Super Mario World (Europe).sfc")
            mouseClick(row)
            compare(library.selectedPath, path)
            mouseClick(row)
            compare(library.selectedPath, path, "a second click keeps the selection")
            library.clearSelection()
            mouseDoubleClickSequence(row)
            compare(library.selectedPath, path)
            compare(fixture.launches, [path + "|snes9x|false"])

            const other = Helpers.delegateOf(list, "Sonic")
            mouseClick(other, 40, 20, Qt.RightButton)
            waitForMenu(other)
            compare(library.selectedPath, path)
            triggerMenu(other, "Play")
            compare(fixture.launches.length, 2)
            compare(fixture.launches[1], fixture.rom("genesis/Sonic.md") + "|genesis|false")
        }

        function test_listRowTexts() {
            library.viewMode = "list"
            library.toggleFavorite(fixture.rom("nes/Metroid.nes"))
            tryCompare(list, "count", 9)
            const kart = Helpers.delegateOf(list, "Mario Kart DS")
            const metroid = Helpers.delegateOf(list, "Metroid")
            let texts = []
            function collect(item) {
                if (item.text !== undefined && item.hasOwnProperty("elide") && item.text.length > 0)
                    texts.push(item)
                for (let i = 0; i < item.children.length; ++i)
                    collect(item.children[i])
            }
            collect(kart.contentItem)
            compare(texts[1].text, "Nintendo DS  ·  BIOS missing")
            compare(texts[1].color, Theme.warnText)
            texts = []
            collect(metroid.contentItem)
            compare(texts[0].text, "Metroid  ♥")
            compare(texts[1].color, Theme.muted)
            library.toggleFavorite(fixture.rom("nes/Metroid.nes"))
        }

        // Removing a game deletes its entry only; a rescan finds the file again.
        function test_removeFromLibrary() {
            const card = Helpers.delegateOf(grid, "ice climber")
            mouseClick(card, 30, 30, Qt.RightButton)
            waitForMenu(card)
            triggerMenu(card, "Remove from Library")
            tryCompare(grid, "count", 8)
            compare(library.status, "Removed ice climber from library")
            library.rescan()
            tryCompare(library, "scanning", false, 20000)
            tryCompare(grid, "count", 9)
        }
    }
}
