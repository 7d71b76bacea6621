import QtQuick
import QtQuick.Controls
import QtTest
import Vesmira 1.0

// The look every menu and scroll bar shares.
TestCase {
    id: testCase
    name: "MenusAndScrollBar"
    width: 400
    height: 400
    visible: true
    when: windowShown

    AppMenu {
        id: menu
        Action {
            text: "Checked"
            checkable: true
            checked: true
        }
        Action {
            text: "Unchecked"
            checkable: true
        }
        Action {
            text: "Plain"
        }
        AppMenuSeparator {}
        Action {
            text: "Disabled"
            enabled: false
        }
        Action {
            text: "A label far too long to fit into the menu's fixed width of two hundred sixty-eight pixels"
        }
    }

    ListView {
        id: longList
        width: 200
        height: 100
        model: 100
        delegate: Text {
            text: index
            height: 20
        }
        ScrollBar.vertical: AppScrollBar {
            id: scrollBar
        }
    }

    ListView {
        id: shortList
        x: 220
        width: 100
        height: 100
        model: 2
        delegate: Text {
            text: index
            height: 20
        }
        ScrollBar.vertical: AppScrollBar {
            id: idleBar
        }
    }

    function checkMarkShown(row) {
        return findChild(row.indicator, "checkMark").visible
    }

    function test_menuRows() {
        menu.open()
        tryCompare(menu, "opened", true)
        compare(menu.width, 268)

        const rows = [
            { index: 0, mark: true },
            { index: 1, mark: false },
            { index: 2, mark: false },
            { index: 4, mark: false },
        ]
        for (const expected of rows) {
            const row = menu.itemAt(expected.index)
            compare(checkMarkShown(row), expected.mark, row.text)
            compare(row.leftPadding, 32, row.text)
            compare(row.contentItem.x, 32, row.text)
        }
        compare(findChild(menu.itemAt(0).indicator, "checkMark").color, Theme.accent)
        compare(menu.itemAt(3).height, 13)

        const disabled = menu.itemAt(4)
        compare(disabled.contentItem.color, Theme.faint)
        mouseMove(disabled)
        compare(findChild(disabled.background, "highlight").color, Qt.rgba(0, 0, 0, 0))

        const longRow = menu.itemAt(5)
        verify(longRow.contentItem.truncated)

        // Switching the theme recolours the open menu at once.
        Theme.mode = "dark"
        compare(findChild(menu.background, "panel").color, Theme.menuBg)
        compare(menu.itemAt(2).contentItem.color, Qt.color("#f5f5f7"))
        Theme.mode = "light"
        menu.close()
    }

    function test_scrollHandleShowsAndFades() {
        const handle = scrollBar.contentItem
        compare(handle.opacity, 0)
        mouseWheel(longList, 50, 50, 0, -120)
        tryCompare(handle, "opacity", 1, 1000)
        compare(handle.width, 6)
        // 450 ms after the last movement it fades out over 200 ms.
        tryCompare(handle, "opacity", 0, 3000)
        // A list that fits never shows its handle.
        mouseWheel(shortList, 20, 20, 0, -120)
        compare(idleBar.contentItem.opacity, 0)
    }
}
