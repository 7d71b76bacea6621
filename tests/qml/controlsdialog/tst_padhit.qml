import QtQuick
import QtTest
import Vesmira 1.0
import "helpers.js" as Helpers

// One bindable button of a drawn pad: where its caption and label go at each
// size, how it looks at rest, hovered, listening and dimmed, and what its
// clicks ask of the binding store.
Item {
    id: root
    width: 400
    height: 200

    PadHit {
        id: sized
        x: 20
        y: 20
        label: "B"
    }
    PadHit {
        id: first
        x: 120
        y: 20
        width: 48
        height: 48
        buttonId: 0
        label: "B"
        fill: "#d22b2b"
        textColor: "white"
    }
    PadHit {
        id: second
        x: 200
        y: 20
        width: 48
        height: 48
        buttonId: 8
        label: "A"
        fill: "#3b82f6"
        textColor: "white"
    }
    PadHit {
        id: bar
        x: 280
        y: 20
        width: 80
        height: 22
        buttonId: 3
        label: "START"
        circle: false
        fill: "#4a4a52"
    }

    TestCase {
        name: "PadHit"
        when: windowShown

        // A pointer moves onto a button before it clicks, so hovering stays true to life.
        function clickOn(hit, x, y, button) {
            mouseMove(hit, x, y)
            mouseClick(hit, x, y, button)
        }

        function part(hit, name) {
            return Helpers.findChild(hit, name)
        }

        function init() {
            Helpers.resetStore("snes")
            mouseMove(root, 390, 190)
        }

        // On the keyboard with nothing stored, id 0 shows its default "Z",
        // id 3 "Enter" (Return, shortened) and id 14 has no default.
        function test_layout_data() {
            return [
                { tag: "32 high holds a 12 px label and the caption", w: 40, h: 32, id: 0, shown: true, compact: false, capY: 17, capH: 14, labelOffset: -5 },
                // Too low for both: the caption goes below the button and the
                // label keeps the face's centre.
                { tag: "26 high puts the caption below", w: 40, h: 26, id: 0, shown: true, compact: false, outside: true, capY: 28, capH: 14, labelOffset: 0 },
                { tag: "25 high is compact", w: 40, h: 25, id: 0, shown: true, compact: true, capY: 6, capH: 14 },
                { tag: "14 high", w: 40, h: 14, id: 0, shown: true, compact: true, capY: 1, capH: 12 },
                { tag: "caption switched off", w: 40, h: 40, id: 0, showCaption: false, shown: false, labelOffset: 0 },
                { tag: "explicitly cleared", w: 40, h: 40, id: 0, cleared: true, shown: false, labelOffset: 0 },
                { tag: "cleared compact shows its label again", w: 40, h: 20, id: 0, cleared: true, shown: false, labelOffset: 0 },
                { tag: "no default on this device", w: 40, h: 40, id: 14, shown: false, labelOffset: 0 }
            ]
        }

        function test_layout(data) {
            sized.width = data.w
            sized.height = data.h
            sized.buttonId = data.id
            sized.showCaption = data.showCaption !== false
            if (data.cleared)
                controls.clearButton(data.id)
            const caption = part(sized, "caption")
            const label = part(sized, "faceLabel")
            compare(caption.visible, data.shown)
            if (data.shown) {
                compare(sized.compact, data.compact)
                compare(sized.captionOutside, data.outside === true)
                compare(caption.y, data.capY)
                compare(caption.height, data.capH)
                compare(caption.radius, data.capH / 2)
                compare(label.visible, !data.compact)
                if (!data.compact)
                    compare(label.anchors.verticalCenterOffset, data.labelOffset)
            } else {
                verify(label.visible)
                compare(label.anchors.verticalCenterOffset, data.labelOffset)
            }
        }

        // The pill is the text plus 8 px. One that the button cannot hold
        // (wider than the button less 4 px) goes whole beside the button, on
        // its caption side, 2 px away.
        function test_captionPlace_data() {
            return [
                { tag: "short caption on the face", w: 60, id: 0, side: "bottom", outside: false },
                { tag: "wider than the button: below", w: 20, id: 3, side: "bottom", outside: true,
                  x: w => Math.round((20 - w) / 2), y: 42 },
                { tag: "above", w: 20, id: 3, side: "top", outside: true, x: w => Math.round((20 - w) / 2), y: -16 },
                { tag: "left", w: 20, id: 3, side: "left", outside: true, x: w => -w - 2, y: 13 },
                { tag: "right", w: 20, id: 3, side: "right", outside: true, x: w => 22, y: 13 },
                { tag: "just fits the button less 4", w: 0, id: 3, side: "top", outside: false }
            ]
        }

        function test_captionPlace(data) {
            sized.buttonId = data.id
            sized.height = 40
            sized.captionSide = data.side
            const caption = part(sized, "caption")
            const text = part(sized, "captionText")
            const natural = Math.ceil(text.implicitWidth) + 8
            sized.width = data.w > 0 ? data.w : natural + 4
            compare(sized.captionOutside, data.outside)
            verify(!text.truncated)
            verify(Math.abs(caption.width - natural) <= 1, caption.width + " vs " + natural)
            compare(part(sized, "faceLabel").visible, true)
            if (data.outside) {
                compare(caption.x, data.x(caption.width))
                compare(caption.y, data.y)
                compare(part(sized, "faceLabel").anchors.verticalCenterOffset, 0)
            } else {
                compare(caption.x, Math.round((sized.width - caption.width) / 2))
                compare(caption.y, 40 - 14 - 1)
            }
            sized.captionSide = "bottom"
        }

        function test_looks() {
            const face = part(first, "face")
            const highlight = part(first, "highlight")
            // At rest.
            compare(face.color, Qt.color("#d22b2b"))
            compare(face.border.width, 0)
            compare(face.radius, 24)
            verify(highlight.visible)
            compare(first.opacity, 1)
            // Hovered.
            mouseMove(first, 24, 24)
            verify(first.hovered)
            compare(face.color, Qt.lighter("#d22b2b", 1.16))
            compare(face.border.width, 1)
            // Listening for it: yellow, hovering makes no difference.
            controls.listen(0)
            verify(first.active)
            compare(face.color, Qt.color("#ffd60a"))
            compare(face.border.width, 2)
            compare(face.border.color, Qt.color("#fff3b0"))
            verify(!highlight.visible)
            compare(part(first, "faceLabel").color, Qt.color("#1c1c1e"))
            compare(part(first, "caption").color, Qt.color("#1d1d1f"))
            compare(part(first, "captionText").color, Qt.color("#ffffff"))
            compare(first.opacity, 1)
            // The others are dimmed meanwhile.
            compare(second.opacity, 0.42)
            compare(bar.opacity, 0.42)
            controls.cancelListen()
            compare(second.opacity, 1)
            // A bar: rounded corners, no highlight.
            compare(part(bar, "face").radius, 10)
            verify(!part(bar, "highlight").visible)
        }

        function test_clicks() {
            clickOn(first, 24, 24, Qt.LeftButton)
            verify(controls.listening)
            compare(controls.listeningId, 0)
            // Dimmed buttons still take clicks: the listen moves.
            clickOn(second, 24, 24, Qt.LeftButton)
            compare(controls.listeningId, 8)
            verify(second.active)
            verify(!first.active)
            compare(first.opacity, 0.42)
            // Clicking the active one again keeps it active.
            clickOn(second, 24, 24, Qt.LeftButton)
            verify(second.active)
            // The corner outside a round face still belongs to the button.
            clickOn(first, 1, 1, Qt.LeftButton)
            compare(controls.listeningId, 0)
            // A right click clears another button and the listen goes on.
            verify(part(second, "caption").visible)
            clickOn(second, 24, 24, Qt.RightButton)
            compare(fixture.binding("controls/keyboard/snes/8"), "none:0")
            verify(controls.listening)
            compare(controls.listeningId, 0)
            verify(!part(second, "caption").visible)
            compare(part(second, "faceLabel").anchors.verticalCenterOffset, 0)
            // Other buttons do nothing.
            clickOn(bar, 10, 10, Qt.MiddleButton)
            compare(controls.listeningId, 0)
            compare(fixture.binding("controls/keyboard/snes/3"), undefined)
            controls.cancelListen()
        }

        // Every caption follows the edited device and system at once.
        function test_captionFollowsDeviceAndSystem() {
            compare(first.bindingText, "Z")
            controls.device = "gamepad"
            compare(first.bindingText, "A")
            compare(second.bindingText, "B")
            fixture.setBinding("controls/gamepad/nes/0", "pad:3")
            controls.systemId = "nes"
            compare(first.bindingText, "Y")
            compare(second.bindingText, "B")
        }

        // A capture shows its new caption as soon as the listen ends.
        function test_captureUpdatesCaption() {
            clickOn(bar, 40, 11)
            compare(controls.listeningId, 3)
            keyClick(Qt.Key_K)
            verify(!controls.listening)
            compare(fixture.binding("controls/keyboard/snes/3"), "key:14")
            compare(bar.bindingText, "K")
            compare(part(bar, "captionText").text, "K")
        }
    }
}
