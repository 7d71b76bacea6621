import QtQuick
import QtTest
import Vesmira 1.0

Item {
    id: root
    width: 640
    height: 480

    // Stands for the settings dialog or the setup wizard: it binds the shell's
    // index to the page it shows and decides whether a tab click moves it.
    Item {
        id: owner
        property int page: 0
        property bool refuse: false
        anchors.fill: parent

        DialogShell {
            id: shell
            anchors.fill: parent
            title: "Settings"
            subtitle: "Library, cores and controls"
            showClose: true
            tabs: ["General", "Library", { label: "Cores" }, { name: "no label" }]
            currentIndex: owner.page
            onTabActivated: index => {
                if (!owner.refuse)
                    owner.page = index
            }

            body: Rectangle {
                id: page
                anchors.fill: parent
                color: "transparent"
            }

            footer: [
                GhostButton {
                    id: cancelButton
                    text: "Cancel"
                },
                GhostButton {
                    id: backButton
                    text: "Back"
                    visible: false
                },
                GhostButton {
                    id: saveButton
                    text: "Save"
                    accent: true
                }
            ]
        }
    }

    SignalSpy {
        id: tabSpy
        target: shell
        signalName: "tabActivated"
    }
    SignalSpy {
        id: closeSpy
        target: shell
        signalName: "closeClicked"
    }

    TestCase {
        name: "DialogShell"
        when: windowShown

        function init() {
            owner.refuse = false
            owner.page = 0
            shell.tabs = ["General", "Library", { label: "Cores" }, { name: "no label" }]
            shell.subtitle = "Library, cores and controls"
            shell.showClose = true
            tabSpy.clear()
            closeSpy.clear()
        }

        function pill(i) {
            return findChild(shell, "pill" + i)
        }

        function highlighted() {
            let result = []
            for (let i = 0; i < shell.tabs.length; ++i) {
                if (Qt.colorEqual(pill(i).color, Theme.sidebar))
                    result.push(i)
            }
            return result
        }

        function topOf(name) {
            const item = findChild(shell, name)
            return item.mapToItem(shell, 0, 0).y
        }

        function test_ownerBindingDrivesHighlight() {
            compare(highlighted(), [0])
            mouseClick(pill(2))
            compare(tabSpy.count, 1)
            compare(tabSpy.signalArguments[0][0], 2)
            compare(owner.page, 2)
            compare(highlighted(), [2])

            // The wizard's Back button: the owner's index moves, the bar follows.
            owner.page = 1
            compare(shell.currentIndex, 1)
            compare(findChild(shell, "tabBar").currentIndex, 1)
            compare(highlighted(), [1])
        }

        function test_refusingOwnerKeepsItsTab() {
            owner.refuse = true
            mouseClick(pill(3))
            compare(tabSpy.count, 1)
            compare(tabSpy.signalArguments[0][0], 3)
            compare(highlighted(), [0])
            owner.refuse = false
            owner.page = 2
            compare(highlighted(), [2])
        }

        function test_indexOutOfRange() {
            owner.page = 7
            compare(highlighted(), [])
            mouseClick(pill(1))
            compare(tabSpy.count, 1)
            compare(tabSpy.signalArguments[0][0], 1)
            compare(highlighted(), [1])
        }

        function test_pillEntries() {
            compare(findChild(pill(0), "label").text, "General")
            compare(findChild(pill(2), "label").text, "Cores")
            compare(findChild(pill(3), "label").text, "")
            compare(pill(3).width, 22)
            compare(pill(3).height, 28)
            compare(pill(0).width, findChild(pill(0), "label").implicitWidth + 22)
            // The row places its pills on the next polish.
            tryVerify(() => Math.abs(pill(1).x - (pill(0).x + pill(0).width) - 6) < 0.01, 5000, "pills 6 apart")
            compare(pill(0).mapToItem(findChild(shell, "tabBar"), 0, 0).x, 18)
            sameColor(findChild(pill(0), "label").color, Theme.text, "current label")
            sameColor(findChild(pill(1), "label").color, Theme.muted, "other label")
            compare(findChild(pill(0), "label").font.weight, Font.DemiBold)
            compare(findChild(pill(1), "label").font.weight, Font.Normal)

            mouseMove(pill(1), 3, 3)
            sameColor(pill(1).color, Theme.hoverFill, "pill under the mouse")
            mouseMove(root, root.width - 1, root.height - 1)
            compare(pill(1).color, Qt.rgba(0, 0, 0, 0))

            // A new list makes the pills anew.
            shell.tabs = ["One", "Two"]
            compare(findChild(pill(1), "label").text, "Two")
            compare(pill(2), null)
        }

        function test_layout() {
            compare(findChild(shell, "header").height, 72)
            compare(topOf("tabBar"), 72)
            compare(findChild(shell, "tabBar").height, 46)
            compare(topOf("bodySlot"), 72 + 46)
            compare(page.height, shell.height - 72 - 46 - 60)
            compare(topOf("footerBand"), shell.height - 60)

            shell.tabs = []
            verify(!findChild(shell, "tabBar").visible)
            // Layouts settle on the next polish.
            tryCompare(page, "height", shell.height - 72 - 60)
            compare(topOf("bodySlot"), 72, "the body begins under the header's line")
        }

        function test_titleBlock() {
            const title = findChild(shell, "titleLabel")
            const subtitle = findChild(shell, "subtitleLabel")
            verify(subtitle.visible)
            shell.subtitle = ""
            verify(!subtitle.visible)
            // Layouts settle on the next polish.
            tryVerify(() => Math.abs(title.mapToItem(shell, 0, title.height / 2).y - 36) <= 1,
                      5000, "title alone is centred")
        }

        function test_closeCross() {
            const cross = findChild(shell, "closeCross")
            verify(cross.visible)
            mouseClick(cross)
            // The hit area reaches 8 pixels beyond the glyph.
            mouseClick(cross, -7, cross.height / 2)
            compare(closeSpy.count, 2)

            shell.showClose = false
            verify(!cross.visible)
            mouseClick(cross)
            mouseClick(shell, cross.mapToItem(shell, 0, 0).x + cross.width / 2, 36)
            compare(closeSpy.count, 2)
        }

        function test_footerSkipsHiddenItems() {
            const saveRight = saveButton.mapToItem(shell, saveButton.width, 0).x
            compare(saveRight, shell.width - 20)
            const cancelRight = cancelButton.mapToItem(shell, cancelButton.width, 0).x
            compare(saveButton.mapToItem(shell, 0, 0).x - cancelRight, 8)
            const middle = saveButton.mapToItem(shell, 0, saveButton.height / 2).y
            compare(middle, shell.height - 30)
        }

        function test_outsideTitleIsPlain() {
            const title = findChild(shell, "titleLabel")
            shell.title = "a<br>b"
            compare(title.lineCount, 1)
            shell.title = "Settings"
        }

        function sameColor(actual, expected, what) {
            verify(Qt.colorEqual(actual, expected), what + ": " + actual + " instead of " + expected)
        }
    }
}
