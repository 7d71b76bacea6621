import QtQuick
import QtQuick.Controls
import QtTest
import Vesmira 1.0
import "../libraryview/helpers.js" as Common

// The main window against the real library controller: the first scan from
// the start-up chain, drop import, search and Escape, the toast, the menus.
TestCase {
    id: testCase
    name: "MainWindow"
    when: windowShown

    property var main: null

    Component {
        id: mainComponent
        Main {}
    }

    function child(name) {
        const found = findChild(main, name)
        verify(found !== null, "no child " + name)
        return found
    }

    function waitForIdle() {
        tryCompare(library, "scanning", false, 20000)
    }

    function menuRow(menuIndex, text) {
        const menu = child("menus").menuAt(menuIndex)
        for (let i = 0; i < menu.count; ++i) {
            const item = menu.itemAt(i)
            if (item && item.text === text)
                return item
        }
        fail("no menu row " + text)
    }

    function chooseFromMenu(menuIndex, text) {
        const bar = child("menus")
        mouseClick(bar.itemAt(menuIndex))
        const menu = bar.menuAt(menuIndex)
        tryCompare(menu, "opened", true)
        const row = menuRow(menuIndex, text)
        mouseClick(row)
        tryCompare(menu, "opened", false)
    }

    // When the splash screen closed after the window opened.
    property real splashClosedAt: 0

    SignalSpy {
        id: checkingSpy
        target: updates
        signalName: "checkingChanged"
    }

    function initTestCase() {
        main = mainComponent.createObject(testCase)
        verify(main)
        const splash = child("splash")
        verify(splash.visible)
        splash.closed.connect(() => testCase.splashClosedAt = Date.now())
        // As a ROM from the command line that fails to launch reports it:
        // while the splash screen still covers the window.
        library.errorOccurred("Core rejected ROM")
        // The splash runs the first scan and steps aside; with an empty
        // library the setup wizard follows.
        tryCompare(splash, "opened", false, 20000)
        const wizard = child("setupWizard")
        tryCompare(wizard, "opened", true)
        wizard.close()
        waitForIdle()
    }

    function cleanupTestCase() {
        main.destroy()
    }

    // A message raised under the splash screen is shown its full time
    // once the splash has gone.
    function test_0_toastRaisedUnderTheSplashWaitsForIt() {
        verify(splashClosedAt > 0)
        compare(main.toast, "Core rejected ROM")
        tryCompare(main, "toast", "", 12000)
        const shown = Date.now() - splashClosedAt
        verify(shown >= 5900, "shown " + shown + " ms after the splash closed")
    }

    function test_1_windowOpensMaximised() {
        compare(main.visibility, Window.Maximized)
        compare(main.minimumWidth, 980)
        compare(main.minimumHeight, 620)
        compare(main.title, "Vesmira - Retro Game Library")
    }

    function test_2_dropImportsThroughTheController() {
        compare(library.games.count, 0)
        // A drop without URLs is ignored.
        dropper.dropUrls(main, [], main.width / 2, main.height / 2)
        compare(library.scanning, false)

        verify(dropper.dropUrls(main, romFiles, main.width / 2, main.height / 2))
        compare(library.scanning, true)
        compare(library.status, "Copying ROMs…")
        // A second drop while the first runs is refused.
        dropper.dropUrls(main, romFiles, main.width / 2, main.height / 2)
        compare(library.status, "Library is already busy")
        waitForIdle()
        compare(library.games.count, romFiles.length)
        compare(child("gameCountText").text, romFiles.length + " games")
    }

    function test_3_searchAndEscape() {
        const field = child("searchField")
        library.selectGame(library.games.gameAt(0).path)
        verify(library.selectedPath !== "")
        const selected = library.selectedPath

        mouseClick(field)
        verify(field.activeFocus)
        keyClick(Qt.Key_P)
        keyClick(Qt.Key_O)
        keyClick(Qt.Key_C)
        compare(library.search, "poc")
        compare(library.games.count, 1)
        compare(child("gameCountText").text, "1 games")

        // Escape with text: clears the search only, the selection stays.
        keyClick(Qt.Key_Escape)
        compare(field.text, "")
        compare(library.search, "")
        compare(library.games.count, romFiles.length)
        compare(library.selectedPath, selected)

        // Escape with an empty search clears the selection.
        keyClick(Qt.Key_Escape)
        compare(library.selectedPath, "")
    }

    function test_4_toastShowsTheLatestErrorForItsFullTime() {
        library.errorOccurred("First problem")
        compare(main.toast, "First problem")
        // The gap is the point: the second message gets the full time anew.
        wait(1500)
        emu.errorOccurred("Second problem")
        const shown = Date.now()
        compare(main.toast, "Second problem")
        tryCompare(main, "toast", "", 9000)
        const elapsed = Date.now() - shown
        verify(elapsed >= 5900, "hidden after " + elapsed + " ms")
    }

    // An error raised while a dialog is open is drawn above the dialog's dim
    // layer in its own colours, as it is over the bare window.
    function test_4_toastIsReadableOverAnOpenDialog_data() {
        return [
            { tag: "update dialog", dialog: "updateDialog", message: "Update file failed the checksum check." },
            { tag: "setup wizard", dialog: "setupWizard", message: "No core plays notes.xyz." },
        ]
    }
    function test_4_toastIsReadableOverAnOpenDialog(data) {
        const dialog = child(data.dialog)
        dialog.open()
        tryCompare(dialog, "opened", true)
        library.errorOccurred(data.message)
        compare(main.toast, data.message)
        const box = child("toast")
        tryCompare(box, "visible", true)
        const text = child("toastText")
        waitForRendering(main.contentItem)
        const image = grabImage(main.contentItem)
        const corner = box.mapToItem(main.contentItem, 3, box.height / 2)
        const fill = image.pixel(corner.x, corner.y)
        const undimmed = Common.near(image, corner, "#1d1d1f", 3)
        // The lettering keeps its own light colour somewhere in the line.
        const area = text.mapToItem(main.contentItem, 0, 0, text.width, text.height)
        let brightest = 0
        for (let y = Math.ceil(area.y); y < area.y + area.height; ++y) {
            for (let x = Math.ceil(area.x); x < area.x + area.width; ++x)
                brightest = Math.max(brightest, image.red(x, y))
        }
        dialog.close()
        tryCompare(dialog, "visible", false)
        main.toast = ""
        verify(undimmed, "toast drawn in " + fill + ", not #1d1d1f")
        verify(brightest >= 0xe8, "brightest text pixel " + brightest)
    }

    // The folder chooser of Import ROMs: in either theme its title, the
    // path of the folder shown, a folder row and the row the user selected
    // all read against what lies behind them.
    function test_4_folderChooserReadsInEitherTheme_data() {
        return [{ tag: "light", theme: "light" }, { tag: "dark", theme: "dark" }]
    }
    function test_4_folderChooserReadsInEitherTheme(data) {
        const before = library.theme
        library.theme = data.theme
        const dialog = child("importDialog")
        dialog.currentFolder = fixture.testFolder()
        dialog.open()
        tryCompare(dialog, "opened", true)
        const list = Common.findChild(dialog.contentItem, "folderList")
        tryVerify(() => list.itemAtIndex(1) !== null)
        mouseClick(list.itemAtIndex(0))
        tryVerify(() => list.itemAtIndex(0).selected)
        waitForRendering(main.contentItem)
        const image = grabImage(main.contentItem)
        const contrast = (item) => {
            const area = item.mapToItem(main.contentItem, 0, 0, item.width, item.height)
            let low = 255, high = 0
            for (let y = Math.ceil(area.y); y < area.y + area.height; ++y) {
                for (let x = Math.ceil(area.x); x < area.x + area.width; ++x) {
                    low = Math.min(low, image.red(x, y))
                    high = Math.max(high, image.red(x, y))
                }
            }
            return high - low
        }
        const measured = {
            title: contrast(Common.findChild(dialog.contentItem, "titleLabel")),
            path: contrast(Common.findChild(dialog.contentItem, "pathField")),
            selectedRow: contrast(Common.findChild(list.itemAtIndex(0), "folderName")),
            row: contrast(Common.findChild(list.itemAtIndex(1), "folderName"))
        }
        dialog.close()
        tryCompare(dialog, "visible", false)
        library.theme = before
        for (const part in measured)
            verify(measured[part] >= 128, part + " drawn with a contrast of " + measured[part])
    }

    function test_5_menuActions() {
        const bar = child("menus")
        compare(bar.count, 3)
        compare(bar.menuAt(0).title, "File")
        compare(bar.menuAt(1).title, "Game")
        compare(bar.menuAt(2).title, "View")

        // The Game menu is greyed out while no game runs.
        verify(!bar.itemAt(1).enabled)
        mouseClick(bar.itemAt(1))
        verify(!bar.menuAt(1).opened)

        chooseFromMenu(2, "List")
        compare(library.viewMode, "list")
        verify(menuRow(2, "List").checked)
        verify(!menuRow(2, "Grid").checked)
        // Choosing the checked row again keeps it checked.
        chooseFromMenu(2, "List")
        verify(menuRow(2, "List").checked)
        chooseFromMenu(2, "Grid")
        compare(library.viewMode, "grid")
        verify(menuRow(2, "Grid").checked)

        chooseFromMenu(2, "Dark")
        compare(library.theme, "dark")
        compare(Theme.mode, "dark")
        chooseFromMenu(2, "Light")
        compare(Theme.mode, "light")

        verify(menuRow(0, "Check for Updates…").enabled)

        chooseFromMenu(0, "Rescan Library")
        compare(library.scanning, true)
        compare(library.status, "Scanning library…")
        compare(menuRow(0, "Scanning…").enabled, false)
        waitForIdle()
        compare(menuRow(0, "Rescan Library").enabled, true)
    }

    // A button of the BIOS question by its label.
    function biosButton(text) {
        const row = findChild(child("biosDialog").footer, "biosButtons")
        for (let i = 0; i < row.children.length; ++i) {
            if (row.children[i].text === text)
                return row.children[i]
        }
        fail("no BIOS button " + text)
    }

    function askForBios() {
        const dialog = child("biosDialog")
        library.confirmLaunch("/roms/none.bin", "nocore", "This system needs a BIOS file.")
        tryCompare(dialog, "opened", true)
        compare(dialog.message, "This system needs a BIOS file.")
        compare(dialog.romPath, "/roms/none.bin")
        return dialog
    }

    function test_6_biosQuestion_data() {
        return [
            { tag: "Escape", key: Qt.Key_Escape, launches: [] },
            { tag: "Cancel", button: "Cancel", launches: [] },
            { tag: "Play anyway", button: "Play anyway", launches: ["launchGame /roms/none.bin nocore true"] },
        ]
    }
    function test_6_biosQuestion(data) {
        fixture.clearLaunches()
        const dialog = askForBios()
        if (data.key)
            keyClick(data.key)
        else
            mouseClick(biosButton(data.button))
        tryCompare(dialog, "opened", false)
        compare(fixture.launches, data.launches)
        compare(emu.running, false)
    }

    // The rest of the click on a game's Play that asked the BIOS question (a
    // double or triple click) leaves the question open and answers nothing,
    // also where a button of it lies under the pointer; a click of its own
    // then answers it: "Play anyway" starts the game once, a click beside
    // the question closes it.
    function test_6_biosQuestionOutlastsTheClickThatAsked_data() {
        return [
            { tag: "double click", presses: 2 },
            { tag: "triple click", presses: 3 },
            { tag: "double click, Play anyway under the pointer", presses: 2, playAnywayUnder: true },
            { tag: "double click, then a click beside the question", presses: 2, beside: true },
        ]
    }
    function test_6_biosQuestionOutlastsTheClickThatAsked(data) {
        fixture.clearLaunches()
        const path = fixture.writeBiosGame()
        verify(path !== "")
        library.rescan()
        waitForIdle()
        const grid = child("grid")
        let card = null
        tryVerify(() => (card = Common.delegateOf(grid, "Bios Quest")) !== null)
        mouseMove(card, card.width / 2, card.height / 2)
        tryVerify(() => card.hovered)
        const play = findChild(card, "playMouse")
        verify(play.visible)

        const dialog = child("biosDialog")
        const centre = dialog.anchors.centerIn
        // Where the window's size puts "Play anyway" under the game's Play
        // (its left part: the question stays inside the window).
        const pointer = play.mapToItem(null, play.width / 2, play.height / 2)
        const placeUnderPointer = () => {
            if (!dialog.opened)
                return
            const button = biosButton("Play anyway")
            const onButton = button.mapToItem(dialog.background, button.width / 4, button.height / 2)
            const target = dialog.parent.mapFromItem(null, pointer.x, pointer.y)
            dialog.anchors.centerIn = undefined
            dialog.x = target.x - onButton.x
            dialog.y = target.y - onButton.y
        }
        if (data.playAnywayUnder)
            dialog.openedChanged.connect(placeUnderPointer)
        try {
            fixture.clickRepeatedly(play, play.width / 2, play.height / 2, data.presses)
            const asked = "launchGame " + path + " " + card.coreId + " false"
            compare(fixture.launches, [asked])
            verify(dialog.opened, "the question was closed by the click that asked it")
            if (data.playAnywayUnder) {
                const button = biosButton("Play anyway")
                const onButton = button.mapFromItem(null, pointer.x, pointer.y)
                verify(button.contains(onButton), "the button lies under the pointer")
            }

            if (data.beside) {
                fixture.clickRepeatedly(main.contentItem, 4, 4, 1)
                tryCompare(dialog, "opened", false)
                compare(fixture.launches, [asked])
            } else {
                const answer = biosButton("Play anyway")
                fixture.clickRepeatedly(answer, answer.width / 2, answer.height / 2, 1)
                tryCompare(dialog, "opened", false)
                compare(fixture.launches, [asked, "launchGame " + path + " " + card.coreId + " true"])
            }
        } finally {
            if (data.playAnywayUnder) {
                dialog.openedChanged.disconnect(placeUnderPointer)
                dialog.anchors.centerIn = centre
            }
            dialog.close()
            library.removeGame(path)
        }
    }

    function test_7_statusBar() {
        const text = child("statusText")
        compare(text.text, library.status)
        compare(child("statusBar").height, 26)
        verify(!child("busyTrack").visible)
    }

    // Counters of the running downloads, core downloads first; the bar shows
    // their progress and never less than 2 % of the width.
    function test_7_busyFooter_data() {
        return [
            { tag: "cores", cores: [2, 8], text: "Downloading cores  2 / 8", progress: 0.25 },
            { tag: "covers", covers: [3, 10], text: "Downloading missing covers  3 / 10", progress: 0.3 },
            { tag: "metadata", metadata: [1, 4], text: "Updating titles and metadata  1 / 4", progress: 0.25 },
            { tag: "covers at zero", covers: [0, 10], text: "Downloading missing covers  0 / 10", progress: 0.02 },
            { tag: "metadata before its total", metadata: [0, 0], text: "Updating titles and metadata  0 / 0",
              progress: 0.02 },
            { tag: "cores before covers", cores: [1, 2], covers: [3, 10], text: "Downloading cores  1 / 2",
              progress: 0.5 },
            { tag: "covers before metadata", covers: [5, 10], metadata: [1, 4],
              text: "Downloading missing covers  5 / 10", progress: 0.5 },
        ]
    }
    function test_7_busyFooter(data) {
        if (data.cores)
            fixture.setCores(true, data.cores[0], data.cores[1])
        if (data.covers)
            fixture.setCovers(true, data.covers[0], data.covers[1])
        if (data.metadata)
            fixture.setMetadata(true, data.metadata[0], data.metadata[1])
        const track = child("busyTrack")
        compare(child("statusText").text, data.text)
        verify(track.visible)
        tryCompare(child("statusBar"), "height", 38)
        tryCompare(child("busyBar"), "width", track.width * data.progress)

        fixture.setCores(false, 0, 0)
        fixture.setCovers(false, 0, 0)
        fixture.setMetadata(false, 0, 0)
        compare(child("statusText").text, library.status)
        verify(!track.visible)
        tryCompare(child("statusBar"), "height", 26)
    }

    // The automatic update check waits 1800 ms after the wizard closes.
    function test_8_updateCheckFollowsTheWizard() {
        const wizard = child("setupWizard")
        wizard.open()
        tryCompare(wizard, "opened", true)
        checkingSpy.clear()
        wizard.close()
        const closed = Date.now()
        compare(checkingSpy.count, 0)
        // Without a feed address the check begins and ends at once.
        checkingSpy.wait(6000)
        const waited = Date.now() - closed
        verify(waited >= 1700, "checked " + waited + " ms after the wizard closed")
    }

    function test_8_updateOutcomesReachTheToast() {
        // No feed address is configured, so the manual check fails at once.
        chooseFromMenu(0, "Check for Updates…")
        compare(main.toast, "Update feed URL is invalid.")
        updates.upToDate()
        compare(main.toast, "Vesmira is up to date (0.1.2).")
    }

    // Stop in the Game menu ends the game and closes the menu, which is
    // greyed out once no game runs.
    function test_9_gameMenuStopClosesTheMenu() {
        if (!fixture.startGame())
            skip("the nestopia test core is not installed")
        verify(emu.running)
        // The game's own volume setting raises no volume hint at its start.
        compare(child("gameCountText").text, emu.hudHint)
        verify(!emu.hudHint.startsWith("Volume"), emu.hudHint)
        const bar = child("menus")
        tryCompare(bar.itemAt(1), "enabled", true)
        chooseFromMenu(1, "Stop")
        compare(emu.running, false)
        verify(!bar.itemAt(1).enabled)
        verify(!bar.menuAt(1).visible)

        // A game that ends in its own window closes the open menu too.
        verify(fixture.startGame())
        tryCompare(bar.itemAt(1), "enabled", true)
        mouseClick(bar.itemAt(1))
        tryCompare(bar.menuAt(1), "opened", true)
        emu.stop()
        tryCompare(bar.menuAt(1), "visible", false)
    }
}
