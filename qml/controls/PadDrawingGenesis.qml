import QtQuick

// The 16-bit Sega pad: a black crescent with three big face buttons in a
// slanted row and two small ones above them.
Item {
    PadBody {
        anchors.centerIn: parent
        width: 600
        height: 236
        radius: 118
        color: "#1c1c1e"
        border.color: "#3a3a3c"

        PadDirections {
            x: 56
            y: 64
            side: 108
            hitSize: 32
            margin: 4
            hitFill: "#3a3a40"

            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: "#111114"
            }
        }

        PadHit {
            buttonId: 3
            label: "START"
            x: 248
            y: 108
            width: 78
            height: 24
            circle: false
            fill: "#4a4a52"
            textColor: "white"
            fontSize: 10
        }

        Row {
            x: 368
            y: 96
            spacing: 14
            rotation: -14

            PadHit {
                buttonId: 1
                label: "A"
                width: 50
                height: 50
                fill: "#3b82f6"
                textColor: "white"
                fontSize: 16
            }
            PadHit {
                buttonId: 0
                label: "B"
                width: 50
                height: 50
                fill: "#3b82f6"
                textColor: "white"
                fontSize: 16
            }
            PadHit {
                buttonId: 8
                label: "C"
                width: 50
                height: 50
                fill: "#3b82f6"
                textColor: "white"
                fontSize: 16
            }
        }

        PadHit {
            buttonId: 10
            label: "X"
            x: 390
            y: 36
            width: 32
            height: 32
            fill: "#94a3b8"
            textColor: "#1c1c1e"
            captionSide: "top"
        }
        PadHit {
            buttonId: 11
            label: "Z"
            x: 510
            y: 36
            width: 32
            height: 32
            fill: "#94a3b8"
            textColor: "#1c1c1e"
            captionSide: "top"
        }
    }
}
