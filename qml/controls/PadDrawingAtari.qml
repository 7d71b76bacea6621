import QtQuick

// The classic joystick base: a red-knobbed stick and two fire buttons.
Item {
    PadBody {
        anchors.centerIn: parent
        width: 280
        height: 300
        radius: 16
        color: "#1a1a1a"
        border.color: "#111"

        PadPrint {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 16
            text: "CX40"
            color: "#888"
            font.pixelSize: 11
            font.letterSpacing: 2
        }
        // The shaft stands beneath the stick's directions.
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 48
            width: 18
            height: 70
            color: "#2a2a2a"
        }

        PadDirections {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 36
            side: 120
            hitSize: 32
            margin: 0
            hitFill: "#3a3a40"
            upFill: "#c62828"
            upTextColor: "white"
            knobSize: 36
            knobColor: "#c62828"
        }

        PadHit {
            buttonId: 0
            label: "FIRE"
            x: 40
            y: 230
            width: 80
            height: 36
            circle: false
            fill: "#c62828"
            textColor: "white"
        }
        PadHit {
            buttonId: 8
            label: "FIRE 2"
            x: 160
            y: 230
            width: 80
            height: 36
            circle: false
            fill: "#3a3a40"
            textColor: "white"
        }
    }
}
