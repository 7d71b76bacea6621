import QtQuick
import QtTest
import Vesmira 1.0
import "helpers.js" as Helpers

// A card on its own, for what depends on its size and title alone.
Item {
    id: root
    width: 400
    height: 400

    Component {
        id: cardComponent
        GameCard {
            title: ""
            path: "/nowhere/Game.nes"
            systemName: "Nintendo Entertainment System"
            coreId: "nestopia"
            coverPath: ""
            favorite: false
            biosMissing: false
        }
    }

    TestCase {
        name: "GameCard"
        when: windowShown

        function test_geometry_data() {
            return [
                { tag: "default", height: 268, area: 224, cover: 214, initial: 34 },
                { tag: "smallest cover", height: 164, area: 120, cover: 110, initial: 22 },
                { tag: "below the least area", height: 100, area: 120, cover: 110, initial: 22 },
                { tag: "tall", height: 354, area: 310, cover: 300, initial: 48 }
            ]
        }

        function test_geometry(data) {
            const card = createTemporaryObject(cardComponent, root, { height: data.height, title: "zelda" })
            const cover = Helpers.findChild(card, "cover")
            compare(cover.parent.height, data.area)
            compare(cover.height, data.cover)
            compare(cover.width, card.width - 10)
            compare(Helpers.findChild(card, "initial").font.pixelSize, data.initial)
            compare(Helpers.findChild(card, "shadowNear").y, 8)
            compare(Helpers.findChild(card, "shadowFar").width, cover.width - 4)
        }

        function test_initial_data() {
            return [
                { tag: "empty", title: "", initial: "?" },
                { tag: "lower case", title: "zelda", initial: "Z" },
                { tag: "digit", title: "1942", initial: "1" },
                // A character outside the basic plane is two UTF-16 units; half
                // of one draws as a replacement sign.
                { tag: "emoji", title: "\u{1F47E} Invaders", initial: "\u{1F47E}" },
                { tag: "accented", title: "\u00e9lite", initial: "\u00c9" },
                // What the eye takes for one character may be several code
                // points: a flag is two, a letter may carry a combining mark.
                { tag: "flag", title: "\u{1F1EF}\u{1F1F5} Quest", initial: "\u{1F1EF}\u{1F1F5}" },
                { tag: "combining mark", title: "e\u0301lite", initial: "E\u0301" },
                // A mark with nothing before it to sit on draws nothing of
                // its own: the first letter it stands before is shown.
                { tag: "lone combining mark", title: "\u0301Orphan Mark", initial: "O" },
                { tag: "only marks", title: "\u0301\u0308", initial: "?" },
                // Nor does a control character a file name may begin with.
                { tag: "control character", title: "\u0007Bell Quest", initial: "B" },
                { tag: "joined emoji", title: "\u{1F469}\u200D\u{1F680} Away",
                  initial: "\u{1F469}\u200D\u{1F680}" }
            ]
        }

        function test_initial(data) {
            const card = createTemporaryObject(cardComponent, root, { title: data.title })
            compare(card.initial, data.initial)
            compare(Helpers.findChild(card, "titleLine").text, data.title)
        }

        // A file that cannot be read leaves the placeholder.
        function test_unreadableCover() {
            const card = createTemporaryObject(cardComponent, root, {
                title: "Broken", coverPath: "file:///nowhere/missing.png" })
            const image = Helpers.findChild(card, "coverImage")
            ignoreWarning(new RegExp(".*missing.png.*"))
            tryCompare(image, "status", Image.Error)
            verify(Helpers.findChild(card, "placeholder").visible)
        }
    }
}
