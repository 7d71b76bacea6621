import QtQuick

// The dual-screen handheld, upright: two screens, then the pad and four
// face buttons.
Item {
    PadBody {
        anchors.centerIn: parent
        width: 280
        height: 320
        radius: 18
        color: "#c5c7ce"
        border.color: "#9aa0ae"

        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 16
            spacing: 8

            PadScreen {
                width: 168
                height: 88
                radius: 8
                color: "#1c1c28"
            }
            PadScreen {
                width: 168
                height: 88
                radius: 8
                color: "#1c1c28"
            }
        }

        PadDirections {
            x: 18
            y: 216
            side: 88
            hitSize: 28
            margin: 0
            hitFill: "#3a3a42"
        }

        PadHit {
            buttonId: 9
            label: "X"
            x: 196
            y: 214
            width: 30
            height: 30
            fill: "#6b7184"
            textColor: "white"
            fontSize: 11
            captionSide: "top"
        }
        PadHit {
            buttonId: 8
            label: "A"
            x: 228
            y: 244
            width: 30
            height: 30
            fill: "#6b7184"
            textColor: "white"
            fontSize: 11
            captionSide: "right"
        }
        PadHit {
            buttonId: 0
            label: "B"
            x: 196
            y: 274
            width: 30
            height: 30
            fill: "#6b7184"
            textColor: "white"
            fontSize: 11
        }
        PadHit {
            buttonId: 1
            label: "Y"
            x: 164
            y: 244
            width: 30
            height: 30
            fill: "#6b7184"
            textColor: "white"
            fontSize: 11
            captionSide: "left"
        }
    }
}
