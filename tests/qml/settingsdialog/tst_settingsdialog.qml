import QtQuick
import QtQuick.Controls
import QtTest
import Vesmira 1.0
import "helpers.js" as H

// The dialog's drafts: loaded on open, written only by Save; the accent
// colour previewed and put back on dismissal; the update switch at once.
TestCase {
    id: testCase
    name: "SettingsDialog"
    width: 900
    height: 800
    visible: true
    when: windowShown

    // As the main window binds it: accent-coloured parts follow the library.
    Binding {
        target: Theme
        property: "accentHex"
        value: library.accentColor
    }

    SettingsDialog {
        id: dialog
    }

    SignalSpy {
        id: volumeSpy
        target: emu
        signalName: "playStateChanged"
    }

    function child(name) {
        return H.findChild(dialog.contentItem, name)
    }

    function openOn(tab) {
        dialog.open()
        tryCompare(dialog, "opened", true)
        mouseClick(child("pill" + tab))
        compare(child("pages").currentIndex, tab)
    }

    function clickToggle(page, name) {
        const toggle = H.findChild(page, name)
        H.reveal(page, toggle)
        mouseClick(H.boxOf(toggle), 9, H.boxOf(toggle).height / 2)
    }

    function init() {
        library.viewMode = "grid"
        library.accentColor = "#00b050"
        library.coresDir = fixture.coresDir
        emu.autoSaveState = true
        emu.startFullscreen = false
        emu.unlimitedSaveSlots = false
        emu.volume = 1.0
        updates.enabled = true
        volumeSpy.clear()
    }

    function cleanup() {
        if (dialog.opened)
            dialog.close()
        tryCompare(dialog, "visible", false)
    }

    function test_opening_loads_current_values() {
        library.viewMode = "list"
        library.accentColor = "#7c3aed"
        emu.startFullscreen = true
        emu.volume = 0.25
        openOn(0)
        compare(dialog.draftListView, true)
        compare(dialog.draftCoresDir, fixture.coresDir)
        compare(dialog.draftAutoSave, true)
        compare(dialog.draftFullscreen, true)
        compare(dialog.draftUnlimitedSlots, false)
        fuzzyCompare(dialog.draftVolume, 0.25, 0.0001)
        compare(dialog.draftAccent, "#7c3aed")
        compare(dialog.savedAccent, "#7c3aed")
        compare(H.findChild(child("libraryPage"), "listViewToggle").checked, true)
        compare(H.findChild(child("playbackPage"), "volumeLabel").text, "25%")
    }

    // Every draft edited through its control, then dismissed three ways.
    function test_dismissing_keeps_every_value_data() {
        return [{ tag: "Cancel", how: "cancel" }, { tag: "close cross", how: "cross" }, { tag: "Escape", how: "escape" }]
    }
    function test_dismissing_keeps_every_value(data) {
        openOn(0)
        const libraryPage = child("libraryPage")
        clickToggle(libraryPage, "listViewToggle")
        const field = H.findChild(libraryPage, "coresField")
        H.reveal(libraryPage, field)
        mouseClick(field)
        keySequence("End")
        keyClick("x")
        compare(dialog.draftCoresDir, fixture.coresDir + "x")
        mouseClick(child("pill1"))
        const playback = child("playbackPage")
        clickToggle(playback, "autoSaveToggle")
        clickToggle(playback, "unlimitedSlotsToggle")
        clickToggle(playback, "fullscreenToggle")
        const slider = H.findChild(playback, "volumeSlider")
        H.reveal(playback, slider)
        mouseClick(slider, slider.width - 2, slider.height / 2)
        compare(dialog.draftListView, true)
        compare(dialog.draftAutoSave, false)
        compare(dialog.draftUnlimitedSlots, true)
        compare(dialog.draftFullscreen, true)
        fuzzyCompare(dialog.draftVolume, 1.5, 0.02)

        if (data.how === "cancel")
            mouseClick(child("cancelButton"))
        else if (data.how === "cross")
            mouseClick(child("closeCross"))
        else
            keyClick(Qt.Key_Escape)
        tryCompare(dialog, "visible", false)

        compare(library.viewMode, "grid")
        compare(library.coresDir, fixture.coresDir)
        compare(emu.autoSaveState, true)
        compare(emu.unlimitedSaveSlots, false)
        compare(emu.startFullscreen, false)
        fuzzyCompare(emu.volume, 1.0, 0.0001)
        compare(fixture.storedSetting("viewMode"), "grid")
        compare(fixture.storedSetting("coresDir"), fixture.coresDir)
        compare(String(fixture.storedSetting("autoSaveState")), "true")
        compare(String(fixture.storedSetting("startFullscreen")), "false")
        compare(String(fixture.storedSetting("unlimitedSaveSlots")), "false")
        fuzzyCompare(Number(fixture.storedSetting("volume")), 1.0, 0.0001)
        compare(volumeSpy.count, 0)
    }

    function test_save_writes_every_draft() {
        openOn(0)
        const otherCores = fixture.coresDir + "-other"
        dialog.draftListView = true
        dialog.draftCoresDir = "file://" + otherCores
        dialog.draftAutoSave = false
        dialog.draftFullscreen = true
        dialog.draftUnlimitedSlots = true
        dialog.draftVolume = 0.5
        mouseClick(H.findChild(child("libraryPage"), "swatch:#f59e0b"))
        mouseClick(child("saveButton"))
        tryCompare(dialog, "visible", false)

        compare(library.viewMode, "list")
        // A local-file URL from the folder dialog is stored as a path.
        compare(library.coresDir, otherCores)
        compare(library.accentColor, "#f59e0b")
        compare(emu.autoSaveState, false)
        compare(emu.startFullscreen, true)
        compare(emu.unlimitedSaveSlots, true)
        fuzzyCompare(emu.volume, 0.5, 0.0001)
        compare(fixture.storedSetting("viewMode"), "list")
        compare(fixture.storedSetting("coresDir"), otherCores)
        compare(fixture.storedSetting("accentColor"), "#f59e0b")
        compare(String(fixture.storedSetting("autoSaveState")), "false")
        compare(String(fixture.storedSetting("startFullscreen")), "true")
        compare(String(fixture.storedSetting("unlimitedSaveSlots")), "true")
        fuzzyCompare(Number(fixture.storedSetting("volume")), 0.5, 0.0001)
    }

    function test_save_without_changes_announces_the_volume_again() {
        openOn(0)
        mouseClick(child("saveButton"))
        tryCompare(dialog, "visible", false)
        compare(volumeSpy.count, 1)
        compare(library.viewMode, "grid")
        compare(library.accentColor, "#00b050")
        fuzzyCompare(emu.volume, 1.0, 0.0001)
    }

    function test_accent_preview_data() {
        return [{ tag: "Escape restores", save: false, expected: "#0a84ff" },
                { tag: "Save keeps", save: true, expected: "#14b8a6" }]
    }
    function test_accent_preview(data) {
        library.accentColor = "#0a84ff"
        openOn(0)
        const page = child("libraryPage")
        const save = child("saveButton")
        for (const colour of ["#db2777", "#64748b", "#14b8a6"]) {
            const swatch = H.findChild(page, "swatch:" + colour)
            H.reveal(page, swatch)
            mouseClick(swatch)
            compare(library.accentColor, colour)
            compare(dialog.draftAccent, colour)
            // The open dialog follows at once: its Save button is accent-filled.
            verify(Qt.colorEqual(save.color, colour))
            compare(swatch.border.color, Theme.text)
        }
        compare(H.findChild(page, "swatch:#db2777").border.color, Qt.rgba(0, 0, 0, 0))
        if (data.save)
            mouseClick(save)
        else
            keyClick(Qt.Key_Escape)
        tryCompare(dialog, "visible", false)
        compare(library.accentColor, data.expected)
        compare(fixture.storedSetting("accentColor"), data.expected)
    }

    function test_accent_outside_palette_marks_no_swatch() {
        library.accentColor = "#123456"
        openOn(0)
        const page = child("libraryPage")
        for (const colour of page.accentPalette)
            compare(H.findChild(page, "swatch:" + colour).border.color, Qt.rgba(0, 0, 0, 0), colour)
        compare(page.accentPalette.length, 13)
    }

    function test_update_switch_acts_at_once_and_survives_cancel() {
        openOn(4)
        const page = child("dataPage")
        clickToggle(page, "updatesToggle")
        compare(updates.enabled, false)
        compare(String(fixture.storedSetting("checkForUpdates")), "false")
        mouseClick(child("cancelButton"))
        tryCompare(dialog, "visible", false)
        compare(updates.enabled, false)
        openOn(4)
        compare(H.findChild(page, "updatesToggle").checked, false)
    }

    function test_reopening_shows_last_tab_and_fresh_values() {
        openOn(1)
        dialog.draftFullscreen = true
        mouseClick(child("cancelButton"))
        tryCompare(dialog, "visible", false)
        emu.unlimitedSaveSlots = true
        dialog.open()
        tryCompare(dialog, "opened", true)
        compare(child("pages").currentIndex, 1)
        compare(child("pill1").current, true)
        compare(dialog.draftFullscreen, false)
        compare(dialog.draftUnlimitedSlots, true)
        compare(H.findChild(child("playbackPage"), "fullscreenToggle").checked, false)
        compare(H.findChild(child("playbackPage"), "unlimitedSlotsToggle").checked, true)
    }

    function test_browse_replaces_typed_text_with_the_chosen_folder() {
        openOn(0)
        const page = child("libraryPage")
        const field = H.findChild(page, "coresField")
        H.reveal(page, field)
        mouseClick(field)
        keyClick("q")
        const folders = H.findChild(page, "coresFolderDialog")
        verify(folders)
        const chosen = "file://" + fixture.coresDir + "-chosen"
        verify(fixture.writeFile(fixture.coresDir + "-chosen/keep"))
        folders.currentFolder = chosen
        folders.open()
        folders.selectedFolder = chosen
        tryCompare(folders, "visible", true)
        folders.accept()
        tryCompare(dialog, "draftCoresDir", chosen)
        compare(field.text, chosen)
    }

    function test_volume_label_data() {
        return [{ tag: "left end", value: 0, label: "0%" }, { tag: "right end", value: 1.5, label: "150%" },
                { tag: "a third", value: 0.333, label: "33%" }]
    }
    function test_volume_label(data) {
        openOn(1)
        dialog.draftVolume = data.value
        compare(H.findChild(child("playbackPage"), "volumeLabel").text, data.label)
    }
}
