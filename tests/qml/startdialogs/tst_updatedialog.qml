import QtQuick
import QtQuick.Controls
import QtTest
import Vesmira 1.0

// The update dialog driven by the real update checker against the HTTPS
// feed on 127.0.0.1: the offered, downloading and ready states, and what
// closing it does to a download and to the offered version.
TestCase {
    id: testCase
    name: "UpdateDialog"
    when: windowShown
    width: 900
    height: 700

    property var dialog: null

    Component {
        id: updateComponent
        UpdateDialog {}
    }

    function child(name) {
        const found = findChild(dialog, name)
        verify(found !== null, "no child " + name)
        return found
    }

    // Clicks a footer button once the row has placed the buttons shown now.
    function click(name) {
        const item = child(name)
        tryVerify(() => !isPolishScheduled(item.parent))
        mouseClick(item)
    }

    // Which footer buttons show, in their order.
    function shownButtons() {
        const shown = []
        for (const name of ["laterButton", "openPageButton", "cancelButton", "downloadButton", "installButton"]) {
            if (child(name).visible)
                shown.push(name)
        }
        return shown
    }

    // Publishes version 0.2.0, checks like the File menu does and opens the
    // dialog as the main window does on updateAvailable.
    function offer(notes, payload) {
        fixture.publishUpdate(notes, payload)
        updates.checkNow()
        tryCompare(updates, "checking", false, 10000)
        verify(updates.available)
        compare(updates.latestVersion, "0.2.0")
        dialog.open()
        tryCompare(dialog, "opened", true)
    }

    function startStalledDownload() {
        offer("", "stalled")
        click("downloadButton")
        verify(updates.downloading)
        // At the start of a download the fill is as wide as its rounding.
        compare(child("progressFill").width, 6)
        compare(shownButtons(), ["laterButton", "openPageButton", "cancelButton"])
        compare(child("progressTrack").visible, true)
    }

    function init() {
        tryCompare(updates, "downloading", false, 10000)
        fixture.removeSetting("updateDismissedVersion")
        dialog = createTemporaryObject(updateComponent, testCase)
        verify(dialog)
    }

    function cleanup() {
        if (emu.running)
            fixture.stopGame()
        if (updates.downloading)
            updates.cancelDownload()
    }

    function test_offered_data() {
        const longNotes = Array.from({ length: 20 }, (_, i) => "Fixed thing number " + i).join("\n")
        return [
            { tag: "with a page and long notes", payload: "complete", notes: longNotes,
              buttons: ["laterButton", "openPageButton", "downloadButton"], canDownload: true },
            { tag: "without a page or notes", payload: "none", notes: "",
              buttons: ["laterButton", "downloadButton"], canDownload: false },
        ]
    }
    function test_offered(data) {
        offer(data.notes, data.payload)
        compare(child("headline").text, "Vesmira 0.2.0 is available")
        compare(child("explanation").text,
                "You have 0.1.2. Vesmira can download the installer and restart to install it.")
        compare(shownButtons(), data.buttons)
        compare(child("downloadButton").enabled, data.canDownload)
        compare(child("progressTrack").visible, false)
        compare(child("quitWarning").visible, false)

        const notes = child("notes")
        compare(notes.visible, data.notes.length > 0)
        if (data.notes.length > 0) {
            compare(notes.lineCount, 8)
            verify(notes.truncated)
        }
    }

    function test_downloadThenReady() {
        offer("Faster scans.", "complete")
        click("downloadButton")
        tryCompare(updates, "readyToInstall", true, 10000)
        compare(child("explanation").text, "The update is ready. Restart Vesmira to install 0.2.0.")
        compare(shownButtons(), ["laterButton", "installButton"])
        compare(child("installButton").enabled, true)
        compare(child("quitWarning").visible, false)
        compare(child("progressFill").width, child("progressTrack").width)
        // Leaving it for later sets the version aside.
        click("laterButton")
        tryCompare(dialog, "visible", false)
        compare(String(fixture.setting("updateDismissedVersion")), "0.2.0")
    }

    function test_installWaitsForTheGameToEnd() {
        offer("", "complete")
        click("downloadButton")
        tryCompare(updates, "readyToInstall", true, 10000)
        if (!fixture.startGame())
            skip("the real test cores are not installed")
        compare(emu.running, true)
        compare(child("installButton").enabled, false)
        compare(child("quitWarning").visible, true)
        fixture.stopGame()
        tryCompare(emu, "running", false)
        compare(child("installButton").enabled, true)
        compare(child("quitWarning").visible, false)
    }

    function test_closingDuringDownloadCancelsAndDismisses_data() {
        return [{ tag: "Later" }, { tag: "Escape" }, { tag: "press outside" }]
    }
    function test_closingDuringDownloadCancelsAndDismisses(data) {
        startStalledDownload()
        if (data.tag === "Later")
            click("laterButton")
        else if (data.tag === "Escape")
            keyClick(Qt.Key_Escape)
        else
            mouseClick(testCase, 4, 4)
        tryCompare(dialog, "visible", false)
        tryCompare(updates, "downloading", false, 10000)
        compare(updates.readyToInstall, false)
        compare(String(fixture.setting("updateDismissedVersion")), "0.2.0")
    }

    function test_cancelKeepsTheDialogOpen() {
        startStalledDownload()
        click("cancelButton")
        tryCompare(updates, "downloading", false, 10000)
        verify(dialog.visible)
        compare(shownButtons(), ["laterButton", "openPageButton", "downloadButton"])
        compare(fixture.setting("updateDismissedVersion"), undefined)
    }

    function test_openPageOpensTheAddressAndCloses() {
        offer("", "complete")
        const before = fixture.openedUrls.length
        click("openPageButton")
        tryCompare(dialog, "visible", false)
        compare(fixture.openedUrls.length, before + 1)
        compare(fixture.openedUrls[before], updates.pageUrl)
        compare(String(fixture.setting("updateDismissedVersion")), "0.2.0")
    }
}
