import QtQuick

// One hotkey of the controls dialog: its name and what it is bound to on the
// device being edited. Left click listens for a new key, right click clears it.
Rectangle {
    id: chip

    required property var modelData
    readonly property int hotkeyId: modelData.id
    readonly property bool active: controls.listening && controls.listeningId === hotkeyId

    objectName: "hotkey" + hotkeyId
    height: 30
    width: Math.max(118, nameText.implicitWidth + bindingText.implicitWidth + 28)
    radius: 8
    border.width: 1
    border.color: active ? "#e6c200" : Theme.hairline
    color: active ? "#ffd60a" : pointer.containsMouse ? Theme.hoverFill : Theme.sidebar

    Row {
        anchors.centerIn: parent
        spacing: 8

        Text {
            id: nameText

            objectName: "name"
            text: chip.modelData.name
            // The yellow of a listening chip stays light in the dark mode.
            color: chip.active ? Theme.textOnLight : Theme.text
            font.family: Theme.uiFont
            font.pixelSize: 12
        }
        Text {
            id: bindingText

            objectName: "binding"
            text: chip.modelData.binding
            textFormat: Text.PlainText
            color: chip.active ? Theme.textOnLight : Theme.accent
            font.family: Theme.uiFont
            font.pixelSize: 12
        }
    }

    MouseArea {
        id: pointer

        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: mouse => {
            if (mouse.button === Qt.RightButton)
                controls.clearButton(chip.hotkeyId)
            else
                controls.listen(chip.hotkeyId)
        }
    }
}
