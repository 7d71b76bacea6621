import QtQuick
import QtTest
import Vesmira 1.0
import "helpers.js" as Helpers

// The drawn controllers: which drawing each pad style and system gets, which
// buttons each one offers for binding, and the few places where a drawing
// departs from the common layout.
Item {
    id: root
    width: 760
    height: 380

    ControllerPad {
        id: pad
        x: 20
        y: 20
    }

    TestCase {
        name: "ControllerPad"
        when: windowShown

        readonly property var loader: Helpers.findChild(pad, "drawing")

        function init() {
            Helpers.resetStore("snes")
            pad.styleName = Qt.binding(() => controls.padStyle)
        }

        function test_drawingPerStyle_data() {
            const all = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]
            return [
                { tag: "snes", style: "snes", drawing: "snesPad", ids: all },
                { tag: "nes", style: "nes", drawing: "nesPad", ids: [0, 2, 3, 4, 5, 6, 7, 8] },
                { tag: "gb", style: "gb", drawing: "gbPad", ids: [0, 2, 3, 4, 5, 6, 7, 8] },
                { tag: "lynx", style: "lynx", drawing: "lynxPad", ids: [0, 2, 3, 4, 5, 6, 7, 8] },
                { tag: "ngp", style: "ngp", drawing: "ngpPad", ids: [0, 2, 3, 4, 5, 6, 7, 8] },
                { tag: "pce", style: "pce", drawing: "pcePad", ids: [0, 2, 3, 4, 5, 6, 7, 8] },
                { tag: "genesis", style: "genesis", drawing: "genesisPad", ids: [0, 1, 3, 4, 5, 6, 7, 8, 10, 11] },
                { tag: "gba", style: "gba", drawing: "gbaPad", ids: [0, 2, 3, 4, 5, 6, 7, 8, 10, 11] },
                { tag: "n64", style: "n64", drawing: "n64Pad", ids: [0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13] },
                { tag: "psx", style: "psx", drawing: "psxPad", ids: [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13] },
                { tag: "sms", style: "sms", drawing: "smsPad", ids: [0, 3, 4, 5, 6, 7, 8] },
                { tag: "gg", style: "gg", drawing: "ggPad", ids: [0, 3, 4, 5, 6, 7, 8] },
                { tag: "vb", style: "vb", drawing: "vbPad", ids: [0, 3, 4, 5, 6, 7, 8] },
                { tag: "wswan", style: "wswan", drawing: "wswanPad", ids: [0, 3, 4, 5, 6, 7, 8] },
                { tag: "atari", style: "atari", drawing: "atariPad", ids: [0, 4, 5, 6, 7, 8] },
                { tag: "stick", style: "stick", drawing: "stickPad", ids: [0, 4, 5, 6, 7, 8] },
                { tag: "nds", style: "nds", drawing: "ndsPad", ids: [0, 1, 4, 5, 6, 7, 8, 9] },
                { tag: "psp", style: "psp", drawing: "pspPad", ids: [0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11] },
                { tag: "gc", style: "gc", drawing: "gcPad", ids: [0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11] },
                { tag: "other case", style: "NES", drawing: "snesPad", ids: all },
                { tag: "empty", style: "", drawing: "snesPad", ids: all },
                { tag: "unknown", style: "dreamcast", drawing: "snesPad", ids: all }
            ]
        }

        function test_drawingPerStyle(data) {
            pad.styleName = data.style
            compare(loader.item.objectName, data.drawing)
            compare(loader.item.width, 720)
            compare(loader.item.height, 340)
            compare(Helpers.idsUnder(loader.item), data.ids)
        }

        // The dialog never sets the style: the store's choice for the edited
        // system decides the drawing.
        function test_drawingPerSystem_data() {
            return [
                { tag: "fds", system: "fds", drawing: "nesPad" },
                { tag: "sega32x", system: "sega32x", drawing: "genesisPad" },
                { tag: "segacd", system: "segacd", drawing: "genesisPad" },
                { tag: "saturn", system: "saturn", drawing: "genesisPad" },
                { tag: "pcecd", system: "pcecd", drawing: "pcePad" },
                { tag: "pcfx", system: "pcfx", drawing: "pcePad" },
                { tag: "coleco", system: "coleco", drawing: "stickPad" },
                { tag: "atari7800", system: "atari7800", drawing: "atariPad" },
                { tag: "sg1000", system: "sg1000", drawing: "smsPad" },
                { tag: "unknown system", system: "c64", drawing: "snesPad" }
            ]
        }

        function test_drawingPerSystem(data) {
            controls.systemId = data.system
            compare(loader.item.objectName, data.drawing)
        }

        function test_sameStyleKeepsDrawing() {
            controls.systemId = "nes"
            const before = loader.item
            controls.systemId = "fds"
            verify(loader.item === before, "the NES drawing is kept for the FDS")
            controls.systemId = "snes"
            verify(loader.item !== before)
            compare(loader.item.objectName, "snesPad")
        }

        function test_buttonsBeyondTheJoypadAreNeverDrawn() {
            for (const style of ["snes", "nes", "gb", "genesis", "gba", "n64", "psx", "sms", "gg", "lynx", "ngp",
                                 "pce", "atari", "stick", "nds", "psp", "gc", "vb", "wswan"]) {
                pad.styleName = style
                const ids = Helpers.idsUnder(loader.item)
                verify(ids.every(id => id >= 0 && id <= 13), style + ": " + ids)
                compare(new Set(ids).size, ids.length, style + " draws each id once")
            }
        }

        // The shoulder buttons of the 16-bit pad stand above its body and
        // are still clicked there.
        function test_snesShouldersAboveTheBody() {
            pad.styleName = "snes"
            for (const id of [10, 11]) {
                const hit = Helpers.hitOf(loader.item, id)
                const top = hit.mapToItem(pad, 0, 0)
                compare(top.y, 18)
                compare(top.y + hit.height, 44)
                mouseClick(pad, top.x + hit.width / 2, 20)
                compare(controls.listeningId, id)
            }
            controls.cancelListen()
        }

        // The face buttons in a slanted row still answer where they are drawn.
        function test_rotatedRowsAreClickable_data() {
            return [
                { tag: "genesis C", style: "genesis", id: 8 },
                { tag: "snes START", style: "snes", id: 3 }
            ]
        }

        function test_rotatedRowsAreClickable(data) {
            pad.styleName = data.style
            const hit = Helpers.hitOf(loader.item, data.id)
            const centre = hit.mapToItem(pad, hit.width / 2, hit.height / 2)
            mouseClick(pad, centre.x, centre.y)
            compare(controls.listeningId, data.id)
            controls.cancelListen()
        }
    }
}
