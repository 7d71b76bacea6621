import QtQuick
import QtQuick.Controls

// One game of the list view: thumbnail, title with the favourite mark, and
// the system with the BIOS warning. A click selects, a double click plays, a
// right click opens the game's menu without touching the selection.
ItemDelegate {
    id: row

    required property string title
    required property string path
    required property string systemName
    required property string coreId
    required property string coverPath
    required property bool favorite
    required property bool biosMissing

    height: 58
    // The list keeps no current item: the keyboard stays with the window.
    focusPolicy: Qt.NoFocus

    background: Rectangle {
        radius: 8
        color: row.hovered ? "#0f000000" : "transparent"
    }

    contentItem: Row {
        spacing: 14

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 50
            radius: 3
            color: Theme.cardBg
            clip: true

            Image {
                objectName: "thumbnail"
                anchors.fill: parent
                source: row.coverPath
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                smooth: true
                // Decoded for the box (at twice its size for dense screens),
                // never at the cover file's own size.
                sourceSize: Qt.size(72, 100)
            }
        }

        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: row.availableWidth - 50
            spacing: 2

            Text {
                width: parent.width
                text: row.title + (row.favorite ? "  ♥" : "")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.text
                font.family: Theme.uiFont
                font.pixelSize: 14
            }
            Text {
                width: parent.width
                text: row.systemName + (row.biosMissing ? qsTr("  ·  BIOS missing") : "")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: row.biosMissing ? Theme.warnText : Theme.muted
                font.family: Theme.uiFont
                font.pixelSize: 12
            }
        }
    }

    onClicked: library.selectGame(row.path)
    onDoubleClicked: library.launchGame(row.path, row.coreId)

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: mouse => menu.popup(row, mouse.x, mouse.y)
    }

    GameMenuLoader {
        id: menu
        path: row.path
        coreId: row.coreId
        favorite: row.favorite
    }
}
