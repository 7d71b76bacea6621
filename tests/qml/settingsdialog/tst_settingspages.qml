import QtQuick
import QtQuick.Controls
import QtTest
import Vesmira 1.0
import "helpers.js" as H

// The Cores, BIOS and Library pages on their own, as the setup wizard also
// hosts the first two: the real controller's core list and downloads, the
// BIOS rows of the real system folder, the rescan button.
TestCase {
    id: testCase
    name: "SettingsPages"
    width: 760
    height: 900
    visible: true
    when: windowShown

    Component {
        id: coresPageComponent
        SettingsCoresPage {
            width: testCase.width
            height: testCase.height
        }
    }

    Component {
        id: biosPageComponent
        SettingsBiosPage {
            width: testCase.width
            height: testCase.height
        }
    }

    QtObject {
        id: drafts
        property string draftAccent: "#00b050"
        property bool draftListView: false
        property string draftCoresDir: ""
    }

    Component {
        id: libraryPageComponent
        SettingsLibraryPage {
            width: testCase.width
            height: testCase.height
            dialog: drafts
        }
    }

    Component {
        id: dataPageComponent
        SettingsDataPage {
            width: testCase.width
            height: testCase.height
        }
    }

    function cardOf(page, fileName) {
        return H.findChild(page, "core:" + fileName)
    }

    function test_cores_page_lists_the_core_summaries() {
        const page = createTemporaryObject(coresPageComponent, testCase)
        const summaries = library.coreSummaries
        verify(summaries.length > 0)
        compare(H.findChild(page, "coreRepeater").count, summaries.length)
        let missing = 0
        for (const summary of summaries) {
            const card = cardOf(page, summary.fileName)
            verify(card, summary.fileName)
            compare(card.modelData.label, summary.label)
            compare(H.findChild(card, "badge").text, summary.ready ? "Ready" : "Missing")
            compare(H.findChild(card, "downloadButton").visible, !summary.ready)
            missing += summary.ready ? 0 : 1
        }
        verify(missing > 0)
        compare(library.missingCoreCount, missing)
        const all = H.findChild(page, "downloadMissingButton")
        compare(all.visible, true)
        compare(all.enabled, true)
        compare(all.text, "Download missing")
    }

    // A per-core Download goes through the real controller and launch
    // plug-in to the local build server; while it runs every download
    // button is disabled, and the core turns Ready when it ends.
    function test_cores_page_downloads_one_core() {
        const page = createTemporaryObject(coresPageComponent, testCase)
        const target = library.coreSummaries.find(summary => !summary.ready)
        fixture.serveCore(target.fileName, 600)
        const card = cardOf(page, target.fileName)
        H.reveal(page, card)
        mouseClick(H.findChild(card, "downloadButton"))

        tryCompare(library, "fetchingCores", true, 5000)
        const all = H.findChild(page, "downloadMissingButton")
        compare(all.visible, true)
        compare(all.enabled, false)
        compare(all.text, "Downloading…")
        for (const summary of library.coreSummaries) {
            const button = H.findChild(cardOf(page, summary.fileName), "downloadButton")
            if (button.visible)
                compare(button.enabled, false, summary.fileName)
        }

        tryCompare(library, "fetchingCores", false, 15000)
        compare(fixture.requestsFor(target.fileName), 1)
        const after = cardOf(page, target.fileName)
        tryCompare(H.findChild(after, "badge"), "text", "Ready")
        compare(H.findChild(after, "downloadButton").visible, false)
        compare(all.text, "Download missing")
    }

    function test_bios_rows_follow_the_system_folder_on_refresh() {
        const page = createTemporaryObject(biosPageComponent, testCase)
        const list = H.findChild(page, "biosList")
        const rows = library.biosStatus()
        compare(list.count, rows.length)
        const psx = rows.find(row => row.systemId === "psx")
        const names = psx.needed.split(", ")
        verify(names.length >= 3)
        // psx is the first row of the table: its card is on screen.
        const cardBefore = H.findChild(list, "bios:psx")
        compare(H.findChild(cardBefore, "badge").text, "Missing")
        compare(H.findChild(cardBefore, "files").text, "Needed: " + psx.needed)
        compare(cardBefore.color, Theme.warnCard)

        verify(fixture.writeFile(library.systemDir + "/" + names[0]))
        verify(fixture.writeFile(library.systemDir + "/" + names[2]))
        // A snapshot: nothing changes until refresh.
        compare(H.findChild(H.findChild(list, "bios:psx"), "badge").text, "Missing")

        mouseClick(H.findChild(page, "refreshButton"))
        const card = H.findChild(list, "bios:psx")
        compare(H.findChild(card, "badge").text, "Found")
        compare(H.findChild(card, "files").text, "Found: " + names[0] + ", " + names[2])
        compare(card.color, Theme.okCard)
        const other = H.findChild(list, "bios:segacd")
        compare(H.findChild(other, "badge").text, "Missing")

        fixture.removeFile(library.systemDir + "/" + names[0])
        fixture.removeFile(library.systemDir + "/" + names[2])
        page.refresh()
        compare(H.findChild(H.findChild(list, "bios:psx"), "badge").text, "Missing")
    }

    function test_rescan_button_follows_any_scan() {
        const page = createTemporaryObject(libraryPageComponent, testCase)
        const button = H.findChild(page, "rescanButton")
        compare(button.text, "Rescan")
        compare(button.enabled, true)
        library.rescan()
        compare(library.scanning, true)
        compare(button.text, "Scanning…")
        compare(button.enabled, false)
        tryCompare(library, "scanning", false, 15000)
        compare(button.text, "Rescan")
        compare(button.enabled, true)
    }

    function test_data_page_folders_data() {
        return [{ tag: "App data", kind: "data" }, { tag: "ROMs", kind: "roms" }, { tag: "BIOS", kind: "system" },
                { tag: "Saves", kind: "saves" }, { tag: "Save states", kind: "states" },
                { tag: "Screenshots", kind: "screenshots" }, { tag: "Covers", kind: "covers" }, { tag: "Log", kind: "log" }]
    }
    function test_data_page_folders(data) {
        const page = createTemporaryObject(dataPageComponent, testCase)
        const card = H.findChild(page, "folder:" + data.kind)
        verify(card)
        compare(card.modelData.label, data.tag)
        const expected = data.kind === "data" ? library.userDataDir : library.userFolder(data.kind)
        verify(expected.length > 0)
        compare(H.findChild(card, "path").text, expected)
    }
}
