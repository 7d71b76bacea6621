import QtQuick

// Two-way switch between editing the keyboard's and the gamepad's bindings;
// the gamepad half names the connected pad.
Rectangle {
    id: deviceSwitch

    objectName: "deviceSwitch"

    readonly property bool onKeyboard: controls.device === "keyboard"
    readonly property string gamepadLabel: controls.gamepadName.startsWith("No gamepad") ? qsTr("Gamepad") :
                                                                                          controls.gamepadName

    width: 268
    height: 34
    radius: 9
    color: Theme.dark ? "#3a3a3c" : "#e4e4ea"

    Rectangle {
        objectName: "deviceKnob"
        x: deviceSwitch.onKeyboard ? 3 : deviceSwitch.width / 2
        y: 3
        width: deviceSwitch.width / 2 - 3
        height: deviceSwitch.height - 6
        radius: 7
        color: "#ffffff"
    }

    Row {
        anchors.fill: parent

        Repeater {
            model: [{
                    "device": "keyboard",
                    "name": "keyboardHalf"
                }, {
                    "device": "gamepad",
                    "name": "gamepadHalf"
                }]

            delegate: Item {
                required property var modelData
                readonly property bool current: controls.device === modelData.device

                objectName: modelData.name
                width: deviceSwitch.width / 2
                height: deviceSwitch.height

                Text {
                    objectName: "label"
                    anchors.fill: parent
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    text: parent.modelData.device === "keyboard" ? qsTr("Keyboard") : deviceSwitch.gamepadLabel
                    color: parent.current ? "#1d1d1f" : Theme.muted
                    font.family: Theme.uiFont
                    font.pixelSize: 12
                }

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: controls.device = parent.modelData.device
                }
            }
        }
    }
}
