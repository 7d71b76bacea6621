import QtQuick
import QtQuick.Controls
import QtTest
import Vesmira 1.0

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

    function initTestCase() {
        main = mainComponent.createObject(testCase)
        verify(main)
        // The splash stand-in runs the first scan and steps aside; with an
        // empty library the setup wizard follows.
        tryCompare(child("splash"), "opened", false, 20000)
        const wizard = child("setupWizard")
        tryCompare(wizard, "opened", true)
        wizard.close()
        waitForIdle()
    }

    function cleanupTestCase() {
        main.destroy()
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

    function test_6_biosQuestionCancelLaunchesNothing() {
        const dialog = child("biosDialog")
        library.confirmLaunch("/roms/none.bin", "nocore", "This system needs a BIOS file.")
        tryCompare(dialog, "opened", true)
        compare(dialog.message, "This system needs a BIOS file.")
        compare(dialog.romPath, "/roms/none.bin")
        keyClick(Qt.Key_Escape)
        tryCompare(dialog, "opened", false)
        compare(emu.running, false)
    }

    function test_7_statusBar() {
        const text = child("statusText")
        compare(text.text, library.status)
        compare(child("statusBar").height, 26)
        verify(!child("busyTrack").visible)
    }

    function test_8_updateOutcomesReachTheToast() {
        // No feed address is configured, so the manual check fails at once.
        chooseFromMenu(0, "Check for Updates…")
        compare(main.toast, "Update feed URL is invalid.")
        updates.upToDate()
        compare(main.toast, "Vesmira is up to date (0.1.2).")
    }
}
