import QtQuick
import QtTest
import Vesmira 1.0

// Which drawing each system id gets, and that every drawing puts pixels of
// its own on screen in fixed sizes.
Item {
    id: root
    width: 400
    height: 120

    Rectangle {
        id: backdrop
        width: 40
        height: 40
        color: "#808080"

        ConsoleGlyph {
            id: glyph
            anchors.centerIn: parent
            fill: "#000000"
        }
    }

    ConsoleGlyph {
        id: small
        x: 100
        width: 16
        height: 16
    }

    TestCase {
        name: "ConsoleGlyph"
        when: windowShown

        function cleanup() {
            glyph.systemId = "all"
            glyph.fill = "#000000"
            Theme.mode = "light"
        }

        function test_kind_data() {
            return [
                { tag: "favorites", id: "favorites", kind: "star" },
                { tag: "recent", id: "recent", kind: "clock" },
                { tag: "all", id: "all", kind: "grid" },
                { tag: "nes", id: "nes", kind: "nes" },
                { tag: "snes", id: "snes", kind: "snes" },
                { tag: "gb", id: "gb", kind: "gb" },
                { tag: "gba", id: "gba", kind: "gb" },
                { tag: "genesis", id: "genesis", kind: "genesis" },
                { tag: "sms", id: "sms", kind: "genesis" },
                { tag: "gg", id: "gg", kind: "genesis" },
                { tag: "sega32x", id: "sega32x", kind: "genesis" },
                { tag: "segacd", id: "segacd", kind: "genesis" },
                { tag: "n64", id: "n64", kind: "n64" },
                { tag: "psx", id: "psx", kind: "ps" },
                { tag: "psp", id: "psp", kind: "ps" },
                { tag: "nds", id: "nds", kind: "handheld" },
                { tag: "gc", id: "gc", kind: "handheld" },
                { tag: "empty", id: "", kind: "pad" },
                { tag: "upper case", id: "SNES", kind: "pad" },
                { tag: "mixed case", id: "Nes", kind: "pad" },
                { tag: "saturn", id: "saturn", kind: "pad" },
                { tag: "unknown", id: "zzz", kind: "pad" }
            ]
        }

        function test_kind(data) {
            glyph.systemId = data.id
            compare(glyph.kind, data.kind)
            const kinds = ["grid", "star", "clock", "nes", "snes", "gb", "genesis", "n64", "ps", "handheld", "pad"]
            let shown = []
            const visit = item => {
                if (kinds.includes(item.objectName) && item.visible)
                    shown.push(item.objectName)
                for (let i = 0; i < item.children.length; ++i)
                    visit(item.children[i])
            }
            visit(glyph)
            compare(shown, [data.kind], "exactly the kind's drawing is shown")
        }

        // Every kind draws something of its own: the eleven pictures differ
        // pairwise, and each has pixels in the fill colour.
        function test_drawingsDiffer() {
            const ids = ["favorites", "recent", "all", "nes", "snes", "gb", "genesis", "n64", "psx", "nds", "zzz"]
            let images = []
            for (const id of ids) {
                glyph.systemId = id
                waitForRendering(backdrop)
                const image = grabImage(backdrop)
                let dark = 0
                for (let y = 0; y < 40; ++y) {
                    for (let x = 0; x < 40; ++x) {
                        if (image.red(x, y) < 40 && image.green(x, y) < 40)
                            ++dark
                    }
                }
                verify(dark >= 20, id + " draws in its fill colour (" + dark + " pixels)")
                image.save(fixture.artefactDir + "/glyph-" + id + ".png")
                images.push(image)
            }
            for (let a = 0; a < images.length; ++a) {
                for (let b = a + 1; b < images.length; ++b)
                    verify(!images[a].equals(images[b]), ids[a] + " and " + ids[b] + " differ")
            }
        }

        // The heart is drawn as shapes, filled at its centre, not a font's
        // character that may be missing.
        function test_heartIsFilled() {
            glyph.systemId = "favorites"
            waitForRendering(backdrop)
            const image = grabImage(backdrop)
            const c = glyph.mapToItem(backdrop, 9, 9)
            compare(image.red(c.x, c.y), 0)
            // The lobes leave a notch at the top centre.
            verify(image.red(c.x, c.y - 6) > 100)
        }

        // Marks take the theme's colour: switching the theme recolours them,
        // while the body keeps the fill.
        function test_marksFollowTheme() {
            glyph.systemId = "pad"
            glyph.fill = "#000000"
            waitForRendering(backdrop)
            const p = glyph.mapToItem(backdrop, 1 + 5, 4 + 5) // inside the cross mark
            const body = glyph.mapToItem(backdrop, 9, 5)
            let image = grabImage(backdrop)
            const lightMark = image.red(p.x, p.y)
            compare(image.red(body.x, body.y), 0)
            Theme.mode = "dark"
            waitForRendering(backdrop)
            image = grabImage(backdrop)
            verify(image.red(p.x, p.y) < lightMark, "the dark window colour darkens the mark")
            compare(image.red(body.x, body.y), 0)
        }

        // The drawing of that kind inside the glyph, placed in the glyph's box.
        function drawing(owner, name) {
            for (let i = 0; i < owner.children.length; ++i) {
                const child = owner.children[i]
                if (child.objectName === name)
                    return child
                const inside = drawing(child, name)
                if (inside)
                    return inside
            }
            return null
        }

        // 16 x 16 and 18 x 18 boxes draw the same sizes; only the centre moves.
        function test_fixedSizes() {
            small.systemId = "snes"
            const body = drawing(small, "snes")
            compare(body.width, 16)
            compare(body.height, 9)
            compare(body.x, 0)
            compare(body.y, 3) // centred on whole pixels
            glyph.systemId = "snes"
            const big = drawing(glyph, "snes")
            compare(big.width, 16)
            compare(big.x, 1)
        }

        // A translucent fill fades the whole drawing evenly: where the heart's
        // shapes overlap it is no darker than elsewhere.
        function test_translucentFill() {
            glyph.systemId = "favorites"
            glyph.fill = "#80000000"
            waitForRendering(backdrop)
            const image = grabImage(backdrop)
            const centre = glyph.mapToItem(backdrop, 9, 9)
            const lobe = glyph.mapToItem(backdrop, 5, 6)
            verify(image.red(centre.x, centre.y) > 40 && image.red(centre.x, centre.y) < 90)
            fuzzyCompare(image.red(centre.x, centre.y), image.red(lobe.x, lobe.y), 4)
        }
    }
}
