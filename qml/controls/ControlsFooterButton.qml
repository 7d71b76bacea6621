import QtQuick

// The footer buttons of the controls dialog: plain ("Reset Defaults") or in
// the accent colour ("Save").
Rectangle {
    id: button

    property string text
    property bool accent: false

    signal clicked

    width: label.implicitWidth + (accent ? 22 : 18)
    height: 28
    radius: 7
    color: accent ? (pointer.containsMouse ? Theme.accentHover : Theme.accent) : (pointer.containsMouse ? Theme.hoverFill : Theme.searchBg)
    border.width: accent ? 0 : 1
    border.color: Theme.hairline

    Text {
        id: label

        anchors.centerIn: parent
        text: button.text
        color: button.accent ? Theme.selectedText : Theme.text
        font.family: Theme.uiFont
        font.pixelSize: 12
    }

    MouseArea {
        id: pointer

        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
