import QtQuick

// A generic joystick for the early consoles: stick and two fire buttons.
Item {
    PadBody {
        anchors.centerIn: parent
        width: 360
        height: 280
        radius: 18
        color: "#2b2b30"
        border.color: "#1a1a1c"

        PadDirections {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 36
            side: 130
            hitSize: 32
            margin: 0
            hitFill: "#3a3a44"
            knobSize: 40
            knobColor: "#111"
        }

        PadHit {
            buttonId: 0
            label: "FIRE"
            x: 82
            y: 200
            width: 88
            height: 40
            circle: false
            fill: "#e11d48"
            textColor: "white"
        }
        PadHit {
            buttonId: 8
            label: "FIRE 2"
            x: 190
            y: 200
            width: 88
            height: 40
            circle: false
            fill: "#3b82f6"
            textColor: "white"
        }
    }
}
