import QtQuick
import QtQuick.Controls

// The library's systems, each with its glyph and number of games. A click
// makes the row the view's current system; the list, the counts and the
// choice all live in the library controller.
Rectangle {
    id: sidebar

    color: Theme.sidebar

    Column {
        id: column

        anchors.fill: parent
        anchors.topMargin: 16
        anchors.bottomMargin: 12
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        spacing: 8

        Text {
            leftPadding: 8
            text: qsTr("Library")
            color: Theme.faint
            font.family: Theme.uiFont
            font.pixelSize: 11
            font.letterSpacing: 0.6
            font.weight: Font.DemiBold
            font.capitalization: Font.AllUppercase
        }

        ListView {
            id: systems

            objectName: "systemList"
            width: column.width
            height: column.height - 28
            clip: true
            spacing: 1
            boundsBehavior: Flickable.StopAtBounds
            currentIndex: -1
            highlight: Item {}
            highlightFollowsCurrentItem: false
            model: library.systemList

            ScrollBar.vertical: AppScrollBar {}

            delegate: Item {
                id: row

                required property var modelData
                readonly property bool selected: library.currentSystem === modelData.id
                readonly property color ink: selected ? Theme.selectedText : Theme.text

                width: systems.width
                height: 32

                Rectangle {
                    anchors.fill: parent
                    radius: 7
                    color: row.selected ? Theme.accent : (rowMouse.containsMouse ? Theme.hoverFill : "transparent")
                }

                Item {
                    anchors.fill: parent
                    anchors.leftMargin: 8
                    anchors.rightMargin: 10

                    ConsoleGlyph {
                        id: glyph
                        anchors.verticalCenter: parent.verticalCenter
                        systemId: row.modelData.id
                        fill: row.ink
                    }

                    Text {
                        anchors.left: glyph.right
                        anchors.leftMargin: 9
                        anchors.right: count.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.modelData.label
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: row.ink
                        font.family: Theme.uiFont
                        font.pixelSize: 13
                    }

                    Text {
                        id: count
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        // The favourites' count moves with every toggle, without
                        // a rebuild of the system list.
                        text: row.modelData.id === "favorites" ? library.favoritesCount : row.modelData.count
                        color: row.selected ? Theme.selectedText : Theme.muted
                        font.family: Theme.uiFont
                        font.pixelSize: 11
                    }
                }

                MouseArea {
                    id: rowMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: library.currentSystem = row.modelData.id
                }
            }
        }
    }
}
