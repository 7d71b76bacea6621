import QtQuick

// The red stereoscopic console's pad: two dark eyepiece ovals above the
// controls.
Item {
    PadBody {
        anchors.centerIn: parent
        width: 520
        height: 240
        radius: 20
        color: "#7f1d1d"
        border.color: "#450a0a"

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 28
            spacing: 12

            Rectangle {
                width: 110
                height: 80
                radius: 40
                color: "#111"
            }
            Rectangle {
                width: 110
                height: 80
                radius: 40
                color: "#111"
            }
        }

        PadDirections {
            x: 28
            y: 120
            side: 100
            hitSize: 32
            margin: 0
            hitFill: "#3a3a40"
        }

        PadHit {
            buttonId: 0
            label: "B"
            x: 400
            y: 150
            width: 40
            height: 40
            fill: "#e5e5ea"
            textColor: "#1c1c1e"
        }
        PadHit {
            buttonId: 8
            label: "A"
            x: 452
            y: 122
            width: 40
            height: 40
            fill: "#e5e5ea"
            textColor: "#1c1c1e"
            captionSide: "right"
        }
        PadHit {
            buttonId: 3
            label: "START"
            x: 220
            y: 196
            width: 72
            height: 20
            circle: false
            fill: "#450a0a"
            textColor: "white"
            fontSize: 9
        }
    }
}
