import QtQuick
import QtTest
import Vesmira 1.0
import "helpers.js" as Helpers

// A tap on a card's play button is a click of its own, also after a click
// of the mouse started the game; the second tap of a double tap starts
// nothing. In a window of its own: after a touch, Qt Quick no longer hovers
// that window's items for the test's mouse.
Item {
    id: root
    width: 1000
    height: 700

    GameGrid {
        id: games
        anchors.fill: parent
    }

    TestCase {
        name: "LaunchTaps"
        when: windowShown

        function cleanupTestCase() {
            Helpers.resetView()
        }

        function test_doubleTapAfterAClick() {
            Helpers.resetView()
            fixture.clearLaunches()
            const grid = Helpers.findChild(games, "grid")
            const path = fixture.rom("nes/Metroid.nes")
            const card = Helpers.delegateOf(grid, "Metroid")
            mouseMove(card, card.width / 2, card.height / 2)
            tryVerify(() => card.hovered)
            const play = Helpers.findChild(card, "playMouse")
            verify(play.visible)
            fixture.clickRepeatedly(play, play.width / 2, play.height / 2, 1)
            compare(fixture.launches.length, 1)
            for (let i = 0; i < 2; ++i) {
                touchEvent(play).press(0, play, play.width / 2, play.height / 2).commit()
                touchEvent(play).release(0, play, play.width / 2, play.height / 2).commit()
            }
            compare(fixture.launches, [path + "|fceumm|false", path + "|fceumm|false"])
        }
    }
}
