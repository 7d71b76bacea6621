import QtQuick

// A compact button for page rows and dialog footers; the accent variant marks
// the confirming action.
Rectangle {
    id: button

    property alias text: label.text
    property bool accent: false
    signal clicked

    implicitWidth: label.implicitWidth + 18
    implicitHeight: 28
    radius: 7
    color: mouseArea.containsMouse && enabled ? (accent ? Theme.accentHover : Theme.hoverFill) : (accent ? Theme.accent : Theme.searchBg)
    border.color: accent ? "transparent" : Theme.hairline
    border.width: accent ? 0 : 1
    opacity: enabled ? 1 : 0.45

    Text {
        id: label
        objectName: "label"
        anchors.centerIn: parent
        textFormat: Text.PlainText
        color: button.accent ? Theme.selectedText : Theme.text
        font.family: Theme.uiFont
        font.pixelSize: 12
        font.weight: Font.Normal
    }

    MouseArea {
        id: mouseArea
        objectName: "pointer"
        anchors.fill: parent
        hoverEnabled: true
        enabled: button.enabled
        cursorShape: button.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: button.clicked()
    }
}
