import QtQuick

// The wide colour handheld: large screen in a black bezel, gold buttons.
Item {
    PadBody {
        anchors.centerIn: parent
        width: 640
        height: 236
        radius: 20
        color: "#1c1c1c"
        border.color: "#111"

        PadScreen {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 28
            width: 248
            height: 148
            radius: 8
            color: "#0d0d0d"

            PadScreen {
                anchors.fill: parent
                anchors.margins: 10
                color: "#3a4a22"
                text: "LYNX"
                textColor: "#c9a227"
                textSize: 18
                letterSpacing: 3
            }
        }

        PadDirections {
            x: 28
            y: 64
            side: 100
            hitSize: 32
            margin: 0
            hitFill: "#3a3a40"
        }

        PadHit {
            buttonId: 0
            label: "B"
            x: 508
            y: 118
            width: 46
            height: 46
            fill: "#c9a227"
            textColor: "#1c1c1e"
            fontSize: 16
        }
        PadHit {
            buttonId: 8
            label: "A"
            x: 564
            y: 78
            width: 46
            height: 46
            fill: "#c9a227"
            textColor: "#1c1c1e"
            fontSize: 16
            captionSide: "right"
        }
        PadHit {
            buttonId: 2
            label: "OPT"
            x: 250
            y: 192
            width: 56
            height: 20
            circle: false
            fill: "#3a3a40"
            textColor: "#c9a227"
            fontSize: 9
        }
        PadHit {
            buttonId: 3
            label: "PAUSE"
            x: 322
            y: 192
            width: 64
            height: 20
            circle: false
            fill: "#3a3a40"
            textColor: "#c9a227"
            fontSize: 9
        }
    }
}
