import QtQuick
import QtTest
import Vesmira 1.0
import "helpers.js" as Helpers

// The details pane over the real selected game of the generated library.
Item {
    id: root
    width: 400
    height: 1400

    GameDetails {
        id: details
        height: parent.height
    }

    TestCase {
        name: "GameDetails"
        when: windowShown

        function init() {
            Helpers.resetView()
            fixture.clearLaunches()
            fixture.setLookingUp(false)
        }

        function cleanupTestCase() {
            fixture.setLookingUp(false)
            Helpers.resetView()
        }

        function value(label) {
            return Helpers.findChild(details, "value_" + label)
        }

        function chips() {
            const flow = Helpers.findChild(details, "chips")
            let texts = []
            for (let i = 0; i < flow.children.length; ++i) {
                const chip = flow.children[i]
                if (chip.modelData !== undefined && chip.visible)
                    texts.push(chip.modelData)
            }
            return texts
        }

        function test_hiddenWithoutSelection() {
            verify(!details.visible)
            compare(details.width, 0)
            library.selectGame(fixture.rom("nes/Zelda (USA).nes"))
            verify(details.visible)
            compare(details.width, 348)
        }

        function test_factsOfSelectedGame() {
            library.selectGame(fixture.rom("nes/Zelda (USA).nes"))
            compare(Helpers.findChild(details, "detailsTitle").text, "Zelda")
            compare(chips(), ["Nintendo Entertainment System"], "empty chips leave no gap")
            compare(value("ROM").text, "Zelda (USA).nes")
            compare(value("Size").text, "4 KB")
            compare(value("Format").text, "NES")
            compare(value("Core").text, library.selectedGame.coreName)
            verify(value("Core file").text.length > 1)
            compare(value("States").text, "1 file(s)")
            verify(value("Last save").text !== "—")
            compare(value("Last played").text, "Never")
            compare(value("Released").text, "—")
            const box = Helpers.findChild(details, "biosBox")
            verify(box.visible)
            compare(Helpers.findChild(details, "biosText").text, "No BIOS required")
            compare(box.color, Theme.chipFill)
            compare(Helpers.findChild(details, "biosText").color, Theme.muted)
        }

        function test_noSaves() {
            library.selectGame(fixture.rom("nes/Metroid.nes"))
            compare(value("States").text, "None yet")
            compare(value("Last save").text, "—")
        }

        function test_biosMissing() {
            library.selectGame(fixture.rom("nds/Mario Kart DS.nds"))
            const box = Helpers.findChild(details, "biosBox")
            const text = Helpers.findChild(details, "biosText")
            compare(text.text, "Nintendo DS needs a BIOS file in the system folder (bios7.bin, bios9.bin, firmware.bin).")
            compare(text.color, Theme.warnText)
            compare(box.color, Theme.warnCard)
            compare(box.border.color, Theme.warnBorder)
            compare(box.height, text.implicitHeight + 14)
        }

        // Unknown About values read "Looking up…" during a metadata run, "—"
        // otherwise; File and Saves values never do.
        function test_lookingUp() {
            library.selectGame(fixture.rom("snes/F-Zero.sfc"))
            fixture.setLookingUp(true)
            compare(value("Released").text, "Looking up…")
            compare(value("Region").text, "Looking up…")
            compare(value("Last save").text, "—")
            fixture.setLookingUp(false)
            compare(value("Released").text, "—")
        }

        function test_metadataArrives() {
            const path = fixture.rom("genesis/Sonic.md")
            library.selectGame(path)
            fixture.setMetadata(path, "1991", "Platformer", "Sonic Team")
            compare(chips(), ["Sega Genesis / Mega Drive", "1991", "Platformer"])
            compare(value("Released").text, "1991")
            compare(value("Genre").text, "Platformer")
            compare(value("Developer").text, "Sonic Team")
            compare(value("Publisher").text, "—")
        }

        function test_favoriteAction() {
            library.selectGame(fixture.rom("nes/Metroid.nes"))
            const action = Helpers.findChild(details, "action_favorite")
            const badge = Helpers.findChild(details, "favoriteBadge")
            verify(!badge.visible)
            mouseClick(action)
            verify(library.selectedGame.favorite)
            verify(badge.visible)
            compare(action.label, "Unfavorite")
            mouseClick(action)
            verify(!library.selectedGame.favorite)
            verify(!badge.visible)
            compare(action.label, "Favorite")
        }

        function test_playAndClose() {
            const path = fixture.rom("gba/Golden Sun.gba")
            library.selectGame(path)
            mouseClick(Helpers.findChild(details, "playButton"))
            compare(fixture.launches, [path + "|mgba|false"])
            // The close sign reacts up to 6 px outside its text.
            const area = Helpers.findChild(details, "closeArea")
            mouseClick(area, 1, 1)
            compare(library.selectedPath, "")
            verify(!details.visible)
        }

        // A path too long for three lines keeps its start and its end, and
        // shows whole in the tool tip.
        function test_longFolderShortenedInTheMiddle() {
            const path = fixture.deepRom()
            library.selectGame(path)
            const folder = value("Folder")
            const full = library.selectedGame.folder
            verify(folder.shortened)
            verify(folder.lineCount <= 3)
            verify(folder.text.indexOf("…") > 0)
            verify(full.startsWith(folder.text.split("…")[0]))
            verify(full.endsWith(folder.text.split("…")[1]))
            verify(full.endsWith("testing"), "the end of the folder is visible")
            verify(!value("ROM").shortened)
            compare(value("ROM").text, "Advance Wars (Europe) (En,Fr,De).gba")
            mouseMove(folder, 5, 5)
            tryVerify(() => folder.tipShown)
        }

        function test_contentScrollsWithoutOvershoot() {
            library.selectGame(fixture.rom("nes/Zelda (USA).nes"))
            root.height = 500
            const scroller = Helpers.findChild(details, "scroller")
            verify(scroller.contentHeight > scroller.height)
            compare(scroller.boundsBehavior, Flickable.StopAtBounds)
            root.height = 1400
        }
    }
}
