import QtQuick
import QtTest
import Vesmira 1.0
import "helpers.js" as Helpers

// The sidebar over the generated library: rows, counts, choosing a system.
Item {
    id: root
    width: 236
    height: 600

    Sidebar {
        id: sidebar
        anchors.fill: parent
    }

    TestCase {
        name: "Sidebar"
        when: windowShown

        property var list: Helpers.findChild(sidebar, "systemList")

        function init() {
            Helpers.resetView()
        }

        function rowOf(id) {
            for (let i = 0; i < list.count; ++i) {
                list.positionViewAtIndex(i, ListView.Contain)
                const row = list.itemAtIndex(i)
                if (row && row.modelData.id === id)
                    return row
            }
            return null
        }

        // The texts of a row: [label, count].
        function textsOf(row) {
            let texts = []
            function collect(item) {
                if (item.text !== undefined && item.hasOwnProperty("elide"))
                    texts.push(item)
                for (let i = 0; i < item.children.length; ++i)
                    collect(item.children[i])
            }
            collect(row)
            return texts
        }

        function test_rowsAndCounts_data() {
            return [
                { tag: "all", id: "all", label: "All Games", count: "9", index: 0 },
                { tag: "recent", id: "recent", label: "Last Played", count: "0", index: 1 },
                { tag: "favorites", id: "favorites", label: "Favorites", count: "0", index: 2 },
                { tag: "nes", id: "nes", count: "3" },
                { tag: "gba", id: "gba", count: "2" },
                { tag: "nds", id: "nds", count: "1" },
                { tag: "psx without games", id: "psx", count: "0" }
            ]
        }

        function test_rowsAndCounts(data) {
            const row = rowOf(data.id)
            verify(row, "a row for " + data.id)
            if (data.index !== undefined)
                compare(row.modelData.id, library.systemList[data.index].id)
            const texts = textsOf(row)
            if (data.label)
                compare(texts[0].text, data.label)
            compare(texts[1].text, data.count)
        }

        function test_clickSelects() {
            const nes = rowOf("nes")
            mouseClick(nes)
            compare(library.currentSystem, "nes")
            verify(nes.selected)
            const texts = textsOf(nes)
            compare(texts[0].color, Theme.selectedText)
            compare(texts[1].color, Theme.selectedText)
            const all = rowOf("all")
            verify(!all.selected)
            compare(textsOf(all)[1].color, Theme.muted)

            // The selected row keeps the accent under the pointer.
            const nesAgain = rowOf("nes")
            mouseMove(nesAgain, 20, 10)
            waitForRendering(sidebar)
            const image = grabImage(sidebar)
            const point = nesAgain.mapToItem(sidebar, 3, 16)
            verify(Helpers.near(image, point, Theme.accent, 2), "accent fill while hovered: "
                   + image.pixel(point.x, point.y))
            // Clicking the chosen row again changes nothing.
            const spy = signalSpy.createObject(root, { target: library, signalName: "filterChanged" })
            mouseClick(nesAgain)
            compare(spy.count, 0)
        }

        function test_favoritesCountFollows() {
            const path = fixture.rom("nes/Metroid.nes")
            const favorites = textsOf(rowOf("favorites"))[1]
            compare(favorites.text, "0")
            library.toggleFavorite(path)
            compare(favorites.text, "1")
            library.toggleFavorite(path)
            compare(favorites.text, "0")
        }

        // A long label is cut before the count, which stays whole.
        function test_longLabelElided() {
            const row = rowOf("genesis")
            const texts = textsOf(row)
            verify(texts[0].truncated, "\"" + texts[0].text + "\" is elided")
            verify(texts[0].x + texts[0].width <= texts[1].x - 8)
            verify(texts[1].x + texts[1].width <= row.width - 10)
        }

        // Longer than the sidebar: scrolls without overshooting its ends.
        function test_scrollsWithinBounds() {
            verify(list.contentHeight > list.height)
            compare(list.boundsBehavior, Flickable.StopAtBounds)
            list.positionViewAtBeginning()
            mouseDrag(list, 50, 100, 0, 200)
            compare(list.contentY, list.originY)
        }
    }

    Component {
        id: signalSpy
        SignalSpy {}
    }
}
