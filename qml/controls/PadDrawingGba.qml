import QtQuick

// The wide 32-bit handheld: screen in the middle, shoulder buttons on top.
Item {
    PadBody {
        anchors.centerIn: parent
        width: 640
        height: 248
        radius: 36
        color: "#6b6bb8"
        border.color: "#5757a0"

        PadDirections {
            x: 40
            y: 70
            side: 100
            hitSize: 32
            margin: 0
            hitFill: "#3a3a50"
        }

        PadScreen {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 40
            width: 210
            height: 136
            radius: 10
            color: "#1c1c28"
            text: "GAME BOY ADVANCE"
            textColor: "#8b8bb0"
            textSize: 11
        }

        PadHit {
            buttonId: 0
            label: "B"
            x: 478
            y: 118
            width: 46
            height: 46
            fill: "#d0d0e0"
            textColor: "#1c1c1e"
            fontSize: 16
        }
        PadHit {
            buttonId: 8
            label: "A"
            x: 536
            y: 86
            width: 46
            height: 46
            fill: "#d0d0e0"
            textColor: "#1c1c1e"
            fontSize: 16
            captionSide: "right"
        }
        PadHit {
            buttonId: 2
            label: "SEL"
            x: 250
            y: 198
            width: 52
            height: 18
            circle: false
            fill: "#4a4a70"
            textColor: "white"
            fontSize: 8
        }
        PadHit {
            buttonId: 3
            label: "STA"
            x: 314
            y: 198
            width: 52
            height: 18
            circle: false
            fill: "#4a4a70"
            textColor: "white"
            fontSize: 8
        }
        PadHit {
            buttonId: 10
            label: "L"
            x: 28
            y: 16
            width: 86
            height: 22
            circle: false
            fill: "#5757a0"
            textColor: "white"
            fontSize: 11
            captionSide: "top"
        }
        PadHit {
            buttonId: 11
            label: "R"
            x: 526
            y: 16
            width: 86
            height: 22
            circle: false
            fill: "#5757a0"
            textColor: "white"
            fontSize: 11
            captionSide: "top"
        }
    }
}
