import QtQuick
import QtQuick.Controls
import QtTest
import Vesmira 1.0

// The setup wizard over the real library controller: steps and tabs, the
// import of a folder of generated ROMs with the lock while it runs, the BIOS
// step's refresh, and leaving it, which completes setup.
TestCase {
    id: testCase
    name: "SetupWizard"
    when: windowShown
    width: 900
    height: 700

    property var wizard: null

    readonly property var hints: ["Import a ROM folder, check BIOS files, and download missing Libretro cores",
        "Choose a folder of ROMs to copy into your library", "Copy BIOS dumps you own into the system folder",
        "Download official Libretro cores when they are missing"]

    Component {
        id: wizardComponent
        SetupWizard {}
    }

    // Delegates (the tab pills, the BIOS list) are visual children only.
    function child(name) {
        const found = findChild(wizard.contentItem, name) || findChild(wizard, name)
        verify(found !== null, "no child " + name)
        return found
    }

    // Clicks a control once its row has placed it: showing or hiding Back
    // moves the footer's buttons at the next polish.
    function click(name) {
        const item = child(name)
        tryVerify(() => !isPolishScheduled(item.parent))
        mouseClick(item)
    }

    function clickTab(index) {
        click("pill" + index)
    }

    function openWizard() {
        wizard.open()
        tryCompare(wizard, "opened", true)
    }

    // Step, subtitle, highlighted tab and shown page all agree.
    function compareStep(step) {
        compare(wizard.step, step)
        compare(child("shell").subtitle, hints[step])
        compare(child("pill" + step).current, true)
        compare(child("pages").currentIndex, step)
    }

    function init() {
        tryCompare(library, "scanning", false, 20000)
        wizard = createTemporaryObject(wizardComponent, testCase)
        verify(wizard)
        openWizard()
    }

    function test_stepsAndFooter_data() {
        return [
            { tag: "welcome", step: 0, next: "Next", back: false },
            { tag: "roms", step: 1, next: "Next", back: true },
            { tag: "bios", step: 2, next: "Next", back: true },
            { tag: "cores", step: 3, next: "Finish", back: true },
        ]
    }
    function test_stepsAndFooter(data) {
        compareStep(0)
        compare(child("shortcutButton").visible, true)
        clickTab(data.step)
        compareStep(data.step)
        compare(child("nextButton").text, data.next)
        compare(child("backButton").visible, data.back)
        compare(child("skipButton").visible, true)
        if (data.back) {
            click("backButton")
            compareStep(data.step - 1)
        }
    }

    // The shortcut is the desktop's application menu entry, and the button
    // says so; a success disables it until the wizard opens again.
    function test_shortcutButtonCreatesTheMenuEntry() {
        var button = child("shortcutButton")
        compare(button.enabled, true)
        compare(button.text, "Add to application menu")
        click("shortcutButton")
        compare(wizard.shortcutMade, true)
        compare(button.enabled, false)
        compare(button.text, "Added to application menu")
        wizard.close()
        tryCompare(wizard, "visible", false)
        openWizard()
        compare(button.enabled, true)
    }

    function test_tabThenNextShowsCores() {
        clickTab(2)
        compareStep(2)
        click("nextButton")
        compareStep(3)
    }

    // Whether the BIOS step's list shows a system's BIOS as present.
    function biosPresent(systemId) {
        for (const row of child("biosList").model) {
            if (row.systemId === systemId)
                return row.present
        }
        fail("no BIOS row " + systemId)
    }

    function test_biosStepReadsTheSystemFolderWhenEntered() {
        verify(fixture.writeSystemFile("scph5501.bin"))
        compare(biosPresent("psx"), false)
        clickTab(2)
        compare(biosPresent("psx"), true)

        // Entering the step again while on it reads the folder again.
        verify(fixture.writeSystemFile("bios_CD_U.bin"))
        compare(biosPresent("segacd"), false)
        clickTab(2)
        compare(biosPresent("segacd"), true)
    }

    function test_importLocksTheWizardUntilItEnds() {
        // The cover download that follows the import takes the library's status.
        fixture.announceCoverRuns(true)
        const gamesBefore = library.games.count
        clickTab(1)
        const chooser = child("wizardImport")
        click("chooseFolderButton")
        tryCompare(chooser, "visible", true)
        chooser.currentFolder = fixture.incomingFolder()
        chooser.selectedFolder = fixture.incomingFolder()
        chooser.accept()
        verify(library.scanning)

        // Locked: no footer button, no folder choice, no tab leaves the step.
        for (const name of ["skipButton", "backButton", "nextButton", "chooseFolderButton"])
            compare(child(name).enabled, false, name)
        compare(child("chooseFolderButton").text, "Importing…")
        compare(child("importNote").visible, true)
        clickTab(3)
        compareStep(1)
        click("skipButton")
        verify(wizard.opened)

        tryCompare(library, "scanning", false, 20000)
        fixture.announceCoverRuns(false)
        verify(library.games.count >= gamesBefore + 2, library.games.count)
        compare(library.status, "Downloading missing covers…")
        const note = child("importNote")
        compare(note.visible, true)
        verify(note.text.startsWith("Copied 2 file(s)"), note.text)
        compare(child("chooseFolderButton").text, "Choose folder")
        compare(child("nextButton").enabled, true)

        // Another outcome replaces the import's result and hides the note.
        library.rescan()
        tryCompare(library, "scanning", false, 20000)
        compare(note.visible, false)
    }

    // Last in name order: setup is complete from here on.
    function test_zLeavingCompletesSetup() {
        compare(library.setupComplete, false)
        clickTab(3)
        click("skipButton")
        tryCompare(wizard, "visible", false)
        compare(library.setupComplete, true)
        compare(String(fixture.setting("setupComplete")), "true")

        // Opened again later, it starts at the first step; Finish leaves it.
        openWizard()
        compareStep(0)
        clickTab(3)
        click("nextButton")
        tryCompare(wizard, "visible", false)
        compare(library.setupComplete, true)
    }
}
