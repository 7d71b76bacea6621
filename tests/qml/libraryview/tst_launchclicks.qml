import QtQuick
import QtTest
import Vesmira 1.0
import "helpers.js" as Helpers

// Every surface of the library window that starts a game starts it once per
// click: the later presses of a double or triple click (which the card's
// play button, the details pane's Play and a menu's Play would each take
// for a click of their own, and the list for a second double click) start
// nothing, also where they land on another surface after the first press.
// A click of its own starts the game again.
Item {
    id: root
    width: 1000
    height: 700

    Row {
        anchors.fill: parent

        GameGrid {
            id: games
            width: parent.width - details.width
            height: parent.height
        }
        GameDetails {
            id: details
            height: parent.height
        }
    }

    TestCase {
        name: "LaunchClicks"
        when: windowShown

        property var grid: Helpers.findChild(games, "grid")
        property var list: Helpers.findChild(games, "list")

        function init() {
            Helpers.resetView()
            fixture.clearLaunches()
            mouseMove(root, root.width - 1, root.height - 1)
        }

        function cleanupTestCase() {
            Helpers.resetView()
        }

        // The card's play button, shown while the pointer is on the card.
        function playButtonOf(title) {
            const card = Helpers.delegateOf(grid, title)
            mouseMove(card, card.width / 2, card.height / 2)
            tryVerify(() => card.hovered)
            const play = Helpers.findChild(card, "playMouse")
            verify(play.visible)
            return play
        }

        function test_oneStartPerClick_data() {
            return [
                { tag: "card play button, double click", surface: "card", presses: 2 },
                { tag: "card play button, triple click", surface: "card", presses: 3 },
                { tag: "details pane Play, double click", surface: "details", presses: 2 },
                { tag: "details pane Play, triple click", surface: "details", presses: 3 },
                { tag: "list row, triple click", surface: "list", presses: 3 },
                { tag: "list row, four presses", surface: "list", presses: 4 },
            ]
        }
        function test_oneStartPerClick(data) {
            const path = fixture.rom("nes/Metroid.nes")
            let target = null
            if (data.surface === "card") {
                target = playButtonOf("Metroid")
            } else if (data.surface === "details") {
                library.selectGame(path)
                target = Helpers.findChild(details, "playButton")
            } else {
                library.viewMode = "list"
                tryCompare(list, "count", 9)
                target = Helpers.delegateOf(list, "Metroid")
            }
            fixture.clickRepeatedly(target, target.width / 2, target.height / 2, data.presses)
            compare(fixture.launches, [path + "|fceumm|false"])
            // A click of its own, later, starts the game again.
            fixture.clickRepeatedly(target, target.width / 2, target.height / 2, data.surface === "list" ? 2 : 1)
            compare(fixture.launches.length, 2)
        }

        // "Play" of the card's menu lies over the card's play button; the
        // rest of a double click on it lands on the button once the menu
        // has closed.
        function test_menuPlayThenThePlayButtonBelow() {
            const path = fixture.rom("nes/Metroid.nes")
            const play = playButtonOf("Metroid")
            const card = Helpers.delegateOf(grid, "Metroid")
            const centre = play.mapToItem(card, play.width / 2, play.height / 2)
            mouseClick(card, centre.x - 12, centre.y - 8, Qt.RightButton)
            const loader = findChild(card, "gameMenu")
            tryVerify(() => loader.item && loader.item.opened)
            const item = loader.item.itemAt(0)
            compare(item.text, "Play")
            const onItem = item.mapFromItem(play, play.width / 2, play.height / 2)
            verify(item.contains(onItem), "the menu's Play lies over the play button")
            fixture.clickRepeatedly(item, onItem.x, onItem.y, 2)
            tryVerify(() => !loader.item.visible)
            compare(fixture.launches, [path + "|fceumm|false"])
        }
    }
}
