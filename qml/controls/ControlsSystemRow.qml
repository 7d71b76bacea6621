import QtQuick

// One system in the controls dialog's list: its glyph and name, highlighted
// in the accent colour when it is the one being edited.
Item {
    id: row

    required property var modelData
    readonly property string systemId: modelData.id
    readonly property bool selected: systemId === controls.systemId

    signal activated

    height: 36

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: row.selected ? Theme.accent : pointer.containsMouse ? Theme.hoverFill : "transparent"
    }

    Row {
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 10
        anchors.rightMargin: 8
        spacing: 10

        ConsoleGlyph {
            width: 16
            height: 16
            systemId: row.systemId
            fill: row.selected ? Theme.selectedText : Theme.text
        }
        Text {
            width: parent.width - 16 - parent.spacing
            anchors.verticalCenter: parent.verticalCenter
            text: row.modelData.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: row.selected ? Theme.selectedText : Theme.text
            font.family: Theme.uiFont
            font.pixelSize: 13
        }
    }

    MouseArea {
        id: pointer

        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: row.activated()
    }
}
