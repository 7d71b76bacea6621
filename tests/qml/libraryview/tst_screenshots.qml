import QtQuick
import QtTest
import Vesmira 1.0
import "helpers.js" as Helpers

// The library view laid out as the main window lays it out, photographed in
// both themes as grid, list and with the details pane; sampled pixels show
// that covers and glyphs are drawn. The pictures are kept in the build folder.
Item {
    id: root
    width: 1320
    height: 800

    Row {
        anchors.fill: parent

        Sidebar {
            id: sidebar
            width: 236
            height: parent.height
        }
        Rectangle {
            width: 1
            height: parent.height
            color: Theme.hairline
        }
        GameGrid {
            id: games
            width: parent.width - 237 - details.width
            height: parent.height
        }
        GameDetails {
            id: details
            height: parent.height
        }
    }

    TestCase {
        name: "Screenshots"
        when: windowShown

        function init() {
            Helpers.resetView()
        }

        function cleanupTestCase() {
            Theme.mode = "light"
            library.clearSelection()
        }

        function waitForCovers(view) {
            tryVerify(() => {
                for (let i = 0; i < view.count; ++i) {
                    const item = view.itemAtIndex(i)
                    if (!item)
                        return false
                    const image = Helpers.findChild(item, view.objectName === "list" ? "thumbnail" : "coverImage")
                    if (item.coverPath && image.status !== Image.Ready)
                        return false
                }
                return true
            }, 5000, "covers loaded")
        }

        // The sidebar's glyph of a system is drawn in its row's ink.
        function verifyGlyph(image, systemId, x, y, ink) {
            const list = Helpers.findChild(sidebar, "systemList")
            for (let i = 0; i < list.contentItem.children.length; ++i) {
                const row = list.contentItem.children[i]
                if (row.modelData && row.modelData.id === systemId) {
                    // The glyph's box starts 8 px into the row and is centred vertically.
                    const point = row.mapToItem(root, 8 + x, 16 - 9 + y)
                    verify(Helpers.near(image, point, ink, 40), systemId + " glyph drawn in " + ink)
                    return
                }
            }
            fail("no sidebar row " + systemId)
        }

        function test_views_data() {
            return [
                { tag: "grid light", theme: "light", mode: "grid", select: false },
                { tag: "grid dark", theme: "dark", mode: "grid", select: false },
                { tag: "list light", theme: "light", mode: "list", select: false },
                { tag: "list dark", theme: "dark", mode: "list", select: false },
                { tag: "details light", theme: "light", mode: "grid", select: true },
                { tag: "details dark", theme: "dark", mode: "grid", select: true }
            ]
        }

        function test_views(data) {
            Theme.mode = data.theme
            library.viewMode = data.mode
            const zelda = fixture.rom("nes/Zelda (USA).nes")
            if (data.select)
                library.selectGame(zelda)
            const view = Helpers.findChild(games, data.mode === "grid" ? "grid" : "list")
            tryVerify(() => view.visible && view.count > 0)
            waitForCovers(view)
            if (data.select)
                tryVerify(() => Helpers.findChild(details, "detailsCover").status === Image.Ready)
            // No card under the pointer: a hovered card would wear its veil.
            mouseMove(root, root.width - 2, root.height - 2)
            const item = Helpers.delegateOf(view, "Zelda")
            verify(item, "the Zelda game is shown")
            const cover = Helpers.findChild(item, data.mode === "grid" ? "coverImage" : "thumbnail")
            const centre = cover.mapToItem(root, cover.width / 2, cover.height / 2)
            // A loaded cover reaches the screen with the next frames (the
            // card's layer is drawn again first).
            let image = null
            tryVerify(() => {
                image = grabImage(root)
                return Helpers.near(image, centre, "#2a6fdb", 6)
            }, 5000, "cover drawn at its place")
            image.save(fixture.artefactDir + "/libraryview-" + data.tag.replace(" ", "-") + ".png")

            // The background of the middle is the theme's content colour.
            verify(Helpers.near(image, games.mapToItem(root, games.width / 2, 8), Theme.content, 2))
            // Glyphs: "all" is selected and drawn in white, "nes" in the text colour.
            verifyGlyph(image, "all", 5, 5, Theme.selectedText) // a tile
            verifyGlyph(image, "nes", 9, 5, Theme.text) // the body above its marks

            // A game without a cover shows its placeholder, not a cover colour.
            const metroid = Helpers.delegateOf(view, "Metroid")
            const box = Helpers.findChild(metroid, data.mode === "grid" ? "coverImage" : "thumbnail")
            const empty = box.mapToItem(root, box.width / 2, box.height - 4)
            verify(!Helpers.near(image, empty, "#2a6fdb", 30))

            if (data.select) {
                const big = Helpers.findChild(details, "detailsCover")
                verify(Helpers.near(image, big.mapToItem(root, big.width / 2, big.height / 2), "#2a6fdb", 6),
                       "the details pane shows the cover")
            } else {
                compare(details.width, 0)
            }
        }
    }
}
