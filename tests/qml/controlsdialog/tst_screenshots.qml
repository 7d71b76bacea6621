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
