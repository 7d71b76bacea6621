import QtQuick
import QtTest
import Vesmira 1.0
import "helpers.js" as Helpers
import "../dialogframe.js" as Frame

// The controls dialog against the real binding store: opening on the shown
// system, capturing a key through the application, the hotkey chips, reset,
// and the edit that Save keeps and ✕ or Escape undoes.
Item {
    id: root
    width: 1200
    height: 800

    Rectangle {
        id: backdrop
        anchors.fill: parent
        color: "#ff00ff"
    }

    ControlsDialog {
        id: dialog
    }

    TestCase {
        name: "ControlsDialog"
        when: windowShown

        function find(name) {
            return Helpers.findChild(dialog.contentItem, name)
        }

        function pad() {
            return find("drawing").item
        }

        // Chips are rebuilt on every binding change; the row lays them out
        // before the next frame, and a click must wait for that.
        function clickOn(item, button) {
            waitForItemPolished(item.parent)
            const x = item.width / 2, y = item.height / 2
            mouseMove(item, x, y)
            mouseClick(item, x, y, button === undefined ? Qt.LeftButton : button)
        }

        function indexOfSystem(id) {
            return controls.systems.findIndex(entry => entry.id === id)
        }

        function openDialog() {
            dialog.open()
            tryCompare(dialog, "opened", true)
            // The list is brought to the system once the opening has been handled.
            wait(0)
        }

        // An idle dialog's Escape is a window shortcut, which acts only in the
        // window that has the focus; the tests' other windows on the same
        // virtual screen may have taken it meanwhile.
        function escapeToClose() {
            const window = root.Window.window
            tryVerify(function() {
                if (!window.active)
                    window.requestActivate()
                return window.active
            }, 10000, "the test window takes the focus")
            keyClick(Qt.Key_Escape)
        }

        function init() {
            library.currentSystem = "all"
            Theme.mode = "light"
            Helpers.resetStore("nes")
        }

        function cleanup() {
            if (dialog.visible) {
                dialog.close()
                tryCompare(dialog, "visible", false)
            }
            controls.commitEdit()
        }

        function test_opening_data() {
            const systems = controls.systems
            const last = systems[systems.length - 1]
            return [
                { tag: "all games keep the last system", shown: "all", before: "gba", system: "gba" },
                { tag: "recent games keep it", shown: "recent", before: "psx", system: "psx" },
                { tag: "favourites keep it", shown: "favorites", before: "gb", system: "gb" },
                { tag: "a shown system is selected", shown: "snes", before: "nes", system: "snes" },
                { tag: "the last system is scrolled into view", shown: last.id, before: "gba", system: last.id },
                { tag: "a system the store does not list", shown: "c64", before: "nes", system: "c64" }
            ]
        }

        function test_opening(data) {
            controls.systemId = data.before
            library.currentSystem = data.shown
            openDialog()
            compare(controls.systemId, data.system)
            const list = find("sysList")
            const index = indexOfSystem(data.system)
            if (index < 0) {
                compare(find("padTitle").text, "")
                compare(pad().objectName, "snesPad")
                return
            }
            compare(list.currentIndex, index)
            const row = list.itemAtIndex(index)
            verify(row, "row created")
            verify(row.y >= list.contentY && row.y + row.height <= list.contentY + list.height, "row in view")
            compare(find("padTitle").text, controls.systems[index].label)
            compare(pad().objectName, controls.padStyle + "Pad")
        }

        // Clicking a drawn button then pressing a key binds that key; the
        // hint shows meanwhile and the pad shrinks to make room for it.
        function test_captureThroughKeyPress() {
            library.currentSystem = "snes"
            openDialog()
            const hint = find("listenHint")
            const host = find("padHost")
            const scaleBefore = host.scale
            verify(!hint.visible)
            const hit = Helpers.hitOf(pad(), 8)
            compare(hit.bindingText, "X")
            clickOn(hit)
            verify(controls.listening)
            compare(controls.listeningId, 8)
            verify(hint.visible)
            compare(findChild(hint, "hintText").text, "Press a key for A — Esc cancels")
            verify(host.scale <= scaleBefore)
            // A key the store cannot map is swallowed; the listen goes on.
            keyClick(Qt.Key_F13)
            verify(controls.listening)
            keyClick(Qt.Key_K)
            verify(!controls.listening)
            verify(!hint.visible)
            compare(fixture.binding("controls/keyboard/snes/8"), "key:14")
            compare(hit.bindingText, "K")
            clickOn(find("saveButton"))
            verify(!dialog.visible)
            compare(fixture.binding("controls/keyboard/snes/8"), "key:14")
        }

        // Escape first ends the listen only; a second Escape closes the
        // dialog and puts back every binding as it was at opening, of every
        // system and both devices.
        function test_escapeDuringListenThenDiscard() {
            fixture.setBinding("controls/keyboard/nes/0", "key:20")
            fixture.setBinding("controls/gamepad/psx/3", "pad:6")
            const before = fixture.bindings()
            library.currentSystem = "snes"
            openDialog()
            clickOn(Helpers.hitOf(pad(), 0))
            keyClick(Qt.Key_J)
            clickOn(find("gamepadHalf"))
            compare(controls.device, "gamepad")
            clickOn(Helpers.hitOf(pad(), 3), Qt.RightButton)
            controls.systemId = "nes"
            controls.device = "keyboard"
            clickOn(find("hotkey100"), Qt.RightButton)
            verify(JSON.stringify(fixture.bindings()) !== JSON.stringify(before))

            clickOn(Helpers.hitOf(pad(), 8))
            verify(controls.listening)
            keyClick(Qt.Key_Escape)
            verify(!controls.listening)
            verify(dialog.visible, "the first Escape leaves the dialog open")
            compare(fixture.binding("controls/keyboard/nes/8"), undefined)

            escapeToClose()
            tryCompare(dialog, "visible", false)
            compare(fixture.bindings(), before)
        }

        function test_resetDefaults_data() {
            return [{ tag: "then Save keeps the defaults", save: true }, { tag: "then ✕ restores", save: false }]
        }

        function test_resetDefaults(data) {
            fixture.setBinding("controls/keyboard/snes/0", "key:20")
            fixture.setBinding("controls/keyboard/special/100", "key:21")
            fixture.setBinding("controls/keyboard/nes/0", "key:22")
            fixture.setBinding("controls/gamepad/snes/0", "pad:3")
            library.currentSystem = "snes"
            openDialog()
            compare(Helpers.hitOf(pad(), 0).bindingText, "Q")
            clickOn(Helpers.hitOf(pad(), 1))
            clickOn(find("resetButton"))
            verify(!controls.listening, "a reset ends the listen")
            compare(Helpers.hitOf(pad(), 0).bindingText, "Z")
            compare(find("hotkey100").modelData.binding, "P")
            // The other device and the other systems keep theirs.
            compare(fixture.binding("controls/keyboard/nes/0"), "key:22")
            compare(fixture.binding("controls/gamepad/snes/0"), "pad:3")
            clickOn(data.save ? find("saveButton") : find("closeGlyph"))
            verify(!dialog.visible)
            compare(fixture.binding("controls/keyboard/snes/0"), data.save ? undefined : "key:20")
            compare(fixture.binding("controls/keyboard/special/100"), data.save ? undefined : "key:21")
            compare(fixture.binding("controls/keyboard/nes/0"), "key:22")
            compare(fixture.binding("controls/gamepad/snes/0"), "pad:3")
        }

        // Opening again after Save takes a new snapshot: ✕ goes back to what
        // was saved, not to the state before the first opening.
        function test_reopenAfterSave() {
            library.currentSystem = "snes"
            openDialog()
            clickOn(Helpers.hitOf(pad(), 0))
            keyClick(Qt.Key_J)
            clickOn(find("saveButton"))
            openDialog()
            clickOn(Helpers.hitOf(pad(), 0))
            keyClick(Qt.Key_K)
            compare(fixture.binding("controls/keyboard/snes/0"), "key:14")
            clickOn(find("closeGlyph"))
            verify(!dialog.visible)
            compare(fixture.binding("controls/keyboard/snes/0"), "key:13")
        }

        function test_deviceAndSystemSwitchDuringListen() {
            library.currentSystem = "snes"
            openDialog()
            const knob = find("deviceKnob")
            compare(knob.x, 3)
            compare(findChild(find("gamepadHalf"), "label").text, "Gamepad")
            clickOn(Helpers.hitOf(pad(), 0))
            // The half that is already current changes nothing.
            clickOn(find("keyboardHalf"))
            verify(controls.listening)
            clickOn(find("gamepadHalf"))
            verify(!controls.listening, "a device change ends the listen")
            compare(controls.device, "gamepad")
            compare(knob.x, find("deviceSwitch").width / 2)
            compare(Helpers.hitOf(pad(), 0).bindingText, "A")
            // On the gamepad a key press is swallowed and binds nothing.
            clickOn(Helpers.hitOf(pad(), 0))
            compare(findChild(find("listenHint"), "hintText").text, "Press a gamepad button for B — Esc cancels")
            keyClick(Qt.Key_K)
            verify(controls.listening)
            // Choosing another system ends it too.
            const list = find("sysList")
            const row = list.itemAtIndex(indexOfSystem("gba"))
            clickOn(row)
            compare(controls.systemId, "gba")
            verify(!controls.listening)
            compare(pad().objectName, "gbaPad")
            compare(list.currentIndex, indexOfSystem("gba"))
            compare(fixture.bindings(), {})
        }

        // A connected pad is named on the switch (elided when too long) and
        // its pressed button is bound by the store's poll.
        function test_gamepadCapture() {
            const name = "Vesmira Test Pad With A Rather Long Product Name"
            verify(fixture.attachPad(name), "SDL's virtual gamepad")
            try {
                library.currentSystem = "snes"
                openDialog()
                compare(controls.gamepadName, name)
                const label = findChild(find("gamepadHalf"), "label")
                compare(label.text, name)
                verify(label.truncated)
                clickOn(find("gamepadHalf"))
                const hit = Helpers.hitOf(pad(), 9)
                compare(hit.bindingText, "Y")
                clickOn(hit)
                fixture.pressPadButton(1, true)
                tryVerify(() => !controls.listening, 5000, "the pressed button is captured")
                fixture.pressPadButton(1, false)
                compare(fixture.binding("controls/gamepad/snes/9"), "pad:1")
                compare(hit.bindingText, "B")
            } finally {
                fixture.detachPad()
            }
        }

        function test_hotkeyChips() {
            openDialog()
            const names = []
            for (let id = 100; id <= 109; ++id)
                names.push(find("hotkey" + id).modelData.name)
            compare(names, ["Pause", "Reset", "Quick Save", "Quick Load", "Screenshot", "Fullscreen", "Mute",
                            "Volume Down", "Volume Up", "Fast Forward"])
            clickOn(find("hotkey102"))
            compare(controls.listeningId, 102)
            compare(find("hotkey102").color, Qt.color("#ffd60a"))
            compare(findChild(find("listenHint"), "hintText").text, "Press a key for Quick Save — Esc cancels")
            // A right click clears another hotkey; the listen goes on.
            clickOn(find("hotkey101"), Qt.RightButton)
            compare(fixture.binding("controls/keyboard/special/101"), "none:0")
            compare(find("hotkey101").modelData.binding, "None")
            compare(controls.listeningId, 102)
            keyClick(Qt.Key_9)
            compare(fixture.binding("controls/keyboard/special/102"), "key:38")
            compare(find("hotkey102").modelData.binding, "9")
        }

        function test_size() {
            compare(dialog.overlayW, 1200)
            compare(dialog.width, 1080)
            compare(dialog.height, 700)
            openDialog()
            compare(find("padHost").scale, 1)
            clickOn(Helpers.hitOf(pad(), 8))
            waitForRendering(dialog.contentItem)
            grabImage(root).save(fixture.artefactDir + "/dialog-listening.png")
            keyClick(Qt.Key_Escape)
            // All ten chips fit in the band at full size.
            const band = find("specialKeys")
            for (let id = 100; id <= 109; ++id) {
                const chip = find("hotkey" + id)
                verify(chip.mapToItem(band, 0, chip.height).y <= band.height, id + " inside the band")
            }
        }

        // In a small window the pad shrinks with the room it gets, and a
        // little more while the hint shows.
        function test_smallWindow() {
            root.width = 760
            root.height = 520
            tryCompare(dialog, "overlayW", 760)
            compare(dialog.width, 720)
            compare(dialog.height, 480)
            openDialog()
            const host = find("padHost")
            const idle = host.scale
            verify(idle < 1)
            clickOn(Helpers.hitOf(pad(), 4))
            verify(host.scale < idle)
            keyClick(Qt.Key_Escape)
            compare(host.scale, idle)
            root.width = 1200
            root.height = 800
            tryCompare(dialog, "overlayW", 1200)
        }

        // The bands and the body leave the background's rounded corners and
        // its border visible all round, in both modes.
        function test_frame_data() {
            return [{ tag: "light", mode: "light" }, { tag: "dark", mode: "dark" }]
        }
        function test_frame(data) {
            Theme.mode = data.mode
            dialog.dim = false
            openDialog()
            waitForRendering(dialog.contentItem)
            const image = grabImage(root)
            image.save(fixture.artefactDir + "/frame-" + data.mode + ".png")
            compare(Frame.faults(image, root, dialog, backdrop.color), [])
            dialog.dim = undefined
        }

        // The pad panel, the caption pills and the yellow listening marks stay
        // light in the dark mode, and so their texts stay dark.
        function test_darkModeKeepsThePadPanelLight() {
            Theme.mode = "dark"
            openDialog()
            compare(find("specialKeys").color, Qt.color("#1c1c1e"))
            compare(find("padPanel").color, Qt.color("#ececf2"))
            compare(find("deviceSwitch").color, Qt.color("#3a3a3c"))
            compare(find("padTitle").color, Qt.color("#6e6e73"))
            const hits = Helpers.hitsUnder(pad())
            verify(hits.length > 0)
            for (const hit of hits) {
                const caption = Helpers.findChild(hit, "caption")
                if (!caption.visible)
                    continue
                compare(Helpers.findChild(hit, "captionText").color, Qt.color("#1d1d1f"), hit.label)
                compare(caption.border.color, Qt.color("#d5d5dc"), hit.label)
            }
            clickOn(find("hotkey102"))
            const chip = find("hotkey102")
            compare(chip.color, Qt.color("#ffd60a"))
            compare(Helpers.findChild(chip, "name").color, Qt.color("#1d1d1f"))
            compare(Helpers.findChild(chip, "binding").color, Qt.color("#1d1d1f"))
            waitForRendering(dialog.contentItem)
            grabImage(root).save(fixture.artefactDir + "/dialog-dark-listening.png")
            keyClick(Qt.Key_Escape)
        }
    }
}
