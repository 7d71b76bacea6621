import QtQuick
import QtTest
import Vesmira 1.0
import "helpers.js" as Helpers

// Two drawn controllers photographed as the dialog shows them (on its light
// panel); sampled pixels show the body, a face button, a shoulder button and
// the shadow are drawn in their colours. The pictures are kept in the build
// folder.
Rectangle {
    id: root
    width: 720
    height: 340
    color: "#ececf2"

    ControllerPad {
        id: pad
    }

    TestCase {
        name: "PadScreenshots"
        when: windowShown

        function init() {
            Helpers.resetStore("snes")
        }

        function cleanup() {
            pad.styleName = Qt.binding(() => controls.padStyle)
        }

        // Points are in pad pixels: the body's top-left plus a place inside
        // a part where neither its label nor its caption reaches.
        function test_pads_data() {
            return [
                {
                    tag: "snes",
                    samples: [
                        { what: "body", x: 50 + 200, y: 46 + 200, colour: "#b7b3c6" },
                        { what: "A button", x: 50 + 530 + 8, y: 46 + 104 + 21, colour: "#e24b4b" },
                        { what: "Y button", x: 50 + 434 + 8, y: 46 + 104 + 21, colour: "#3caf5c" },
                        { what: "L shoulder above the body", x: 78 + 12, y: 18 + 4, colour: "#9b97aa" },
                        { what: "direction pad cross", x: 50 + 58 + 54, y: 46 + 68 + 54, colour: "#2b2b32" },
                        { what: "shadow below the body", x: 360, y: 46 + 228 + 3, colour: "#c7c7cc" },
                        { what: "pad background", x: 8, y: 8, colour: "#ececf2" }
                    ]
                },
                {
                    tag: "psx",
                    samples: [
                        { what: "body", x: 40 + 200, y: 46 + 200, colour: "#1f1f23" },
                        { what: "triangle button", x: 40 + 492 + 8, y: 46 + 58 + 21, colour: "#5eead4" },
                        { what: "square button", x: 40 + 444 + 8, y: 46 + 104 + 21, colour: "#f0abfc" },
                        { what: "L2 bar", x: 40 + 44 + 12, y: 46 + 210 + 3, colour: "#3f3f46" },
                        { what: "shadow below the body", x: 360, y: 46 + 248 + 3, colour: "#c7c7cc" }
                    ]
                }
            ]
        }

        // Every drawing on either device: every bound button shows its
        // caption, drawn where it can be seen; each caption shows its whole
        // text, leaves the printed label free, and a caption placed beside
        // its button covers no other button or caption and stays on the pad.
        function test_captionsOfEveryDrawing_data() {
            const rows = []
            for (const style of ["snes", "nes", "gb", "gba", "genesis", "n64", "psx", "sms", "gg", "lynx", "ngp",
                                 "pce", "atari", "stick", "nds", "psp", "gc", "vb", "wswan"]) {
                for (const device of ["keyboard", "gamepad"])
                    rows.push({ tag: style + " " + device, style: style, device: device })
            }
            return rows
        }

        function rectOf(item) {
            return item.mapToItem(pad, 0, 0, item.width, item.height)
        }

        function overlaps(a, b) {
            return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height
        }

        // The names printed on the plastic under `item`.
        function printsUnder(item, found) {
            found = found || []
            if (item.objectName === "padPrint")
                found.push(item)
            for (let i = 0; i < item.children.length; ++i)
                printsUnder(item.children[i], found)
            return found
        }

        function test_captionsOfEveryDrawing(data) {
            controls.device = data.device
            pad.styleName = data.style
            waitForRendering(pad)
            const image = grabImage(root)
            image.save(fixture.artefactDir + "/captions-" + data.style + "-" + data.device + ".png")
            const hits = Helpers.hitsUnder(pad)
            const prints = printsUnder(pad)
            for (const hit of hits) {
                const caption = Helpers.findChild(hit, "caption")
                const what = hit.label + " (" + hit.bindingText + ")"
                verify(caption.visible === hit.bindingText.length > 0, what + " caption shown: " + caption.visible)
                if (!caption.visible)
                    continue
                verify(!Helpers.findChild(hit, "captionText").truncated, what + " caption cut")
                const pill = rectOf(caption)
                // The pill's own light fill, beside its text: nothing covers it.
                const inside = caption.mapToItem(pad, 3, caption.height / 2)
                const side = Qt.point(Math.round(inside.x), Math.round(inside.y))
                verify(image.red(side.x, side.y) >= 225 && image.green(side.x, side.y) >= 225
                       && image.blue(side.x, side.y) >= 225,
                       what + " caption not drawn at " + side.x + "," + side.y + ": " + image.pixel(side.x, side.y))
                verify(pill.x >= 0 && pill.y >= 0 && pill.x + pill.width <= pad.width
                       && pill.y + pill.height <= pad.height, what + " caption off the pad")
                const label = Helpers.findChild(hit, "faceLabel")
                if (label.visible && hit.label.length > 0) {
                    const top = (hit.height - label.contentHeight) / 2 + label.anchors.verticalCenterOffset
                    const free = caption.y >= top + label.contentHeight - 1 || caption.y + caption.height <= top + 1
                                 || caption.x >= hit.width || caption.x + caption.width <= 0
                    verify(free, what + " caption covers its label")
                }
                if (!hit.captionOutside)
                    continue
                for (const print of prints) {
                    const ink = print.mapToItem(pad, 0, 0, print.contentWidth, print.contentHeight)
                    verify(!overlaps(pill, ink), what + " caption covers the print " + print.text)
                }
                for (const other of hits) {
                    if (other === hit)
                        continue
                    verify(!overlaps(pill, rectOf(other)), what + " caption covers " + other.label)
                    const otherCaption = Helpers.findChild(other, "caption")
                    if (otherCaption.visible)
                        verify(!overlaps(pill, rectOf(otherCaption)), what + " caption covers the caption of "
                                                                          + other.label)
                }
            }
        }

        function test_pads(data) {
            pad.styleName = data.tag
            waitForRendering(pad)
            const image = grabImage(root)
            image.save(fixture.artefactDir + "/pad-" + data.tag + ".png")
            for (const sample of data.samples) {
                const point = Qt.point(sample.x, sample.y)
                const got = Qt.rgba(image.red(point.x, point.y) / 255, image.green(point.x, point.y) / 255,
                                    image.blue(point.x, point.y) / 255, 1)
                verify(Helpers.near(image, point, sample.colour, 10),
                       data.tag + " " + sample.what + " drawn in " + sample.colour + ", got " + got)
            }
        }
    }
}
