import QtQuick

// The original pocket handheld, upright: green screen on top, controls below.
Item {
    PadBody {
        anchors.centerIn: parent
        width: 236
        height: 320
        radius: 22
        color: "#cfd1d6"
        border.color: "#b4b6bc"

        PadScreen {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 22
            width: 176
            height: 128
            radius: 10
            color: "#2f3a28"

            PadScreen {
                anchors.fill: parent
                anchors.margins: 10
                radius: 4
                color: "#6b7a3a"
                text: "GAME BOY"
                textColor: "#3d4720"
                textSize: 11
                letterSpacing: 1
            }
        }

        PadDirections {
            x: 28
            y: 172
            side: 88
            hitSize: 28
            margin: 0
            hitFill: "#2c2c32"
            fontSize: 10
        }

        // B sits low enough for the caption of Right to pass above it.
        PadHit {
            buttonId: 0
            label: "B"
            x: 132
            y: 226
            width: 38
            height: 38
            fill: "#8b2c4a"
            textColor: "white"
            fontSize: 14
        }
        PadHit {
            buttonId: 8
            label: "A"
            x: 176
            y: 186
            width: 38
            height: 38
            fill: "#8b2c4a"
            textColor: "white"
            fontSize: 14
            captionSide: "right"
        }
        PadHit {
            buttonId: 2
            label: "SEL"
            x: 78
            y: 280
            width: 40
            height: 16
            circle: false
            fill: "#8a8d96"
            textColor: "white"
            fontSize: 8
        }
        PadHit {
            buttonId: 3
            label: "STA"
            x: 126
            y: 280
            width: 40
            height: 16
            circle: false
            fill: "#8a8d96"
            textColor: "white"
            fontSize: 8
        }
    }
}
