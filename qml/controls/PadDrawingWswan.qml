import QtQuick

// Bandai's handheld held sideways: screen in the middle, two buttons at the right.
Item {
    PadBody {
        anchors.centerIn: parent
        width: 600
        height: 236
        radius: 18
        color: "#d6d3d1"
        border.color: "#a8a29e"

        PadScreen {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 28
            width: 220
            height: 140
            radius: 8
            color: "#1c1917"
            text: "WONDERSWAN"
            textColor: "#57534e"
            textSize: 12
        }

        PadDirections {
            x: 28
            y: 70
            side: 100
            hitSize: 32
            margin: 0
            hitFill: "#44403c"
        }

        PadHit {
            buttonId: 0
            label: "B"
            x: 478
            y: 118
            width: 40
            height: 40
            fill: "#44403c"
            textColor: "white"
        }
        PadHit {
            buttonId: 8
            label: "A"
            x: 530
            y: 86
            width: 40
            height: 40
            fill: "#44403c"
            textColor: "white"
            captionSide: "right"
        }
        PadHit {
            buttonId: 3
            label: "START"
            x: 262
            y: 188
            width: 72
            height: 20
            circle: false
            fill: "#78716c"
            textColor: "white"
            fontSize: 9
        }
    }
}
