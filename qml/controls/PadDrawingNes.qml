import QtQuick

// The 8-bit home console pad: a dark oblong with a red panel under the two
// round buttons.
Item {
    PadBody {
        anchors.centerIn: parent
        width: 600
        height: 220
        radius: 18
        color: "#2c2c30"
        border.color: "#1a1a1c"

        // The panel's right corners follow the body; its left edge is straight.
        Rectangle {
            x: parent.width - 168
            width: 168
            height: parent.height
            radius: 18
            color: "#c62828"
        }
        Rectangle {
            x: parent.width - 150 - 22
            width: 22
            height: parent.height
            color: "#c62828"
        }
        PadPrint {
            x: 28
            y: 18
            text: "NINTENDO"
            color: "#8a8a90"
            font.pixelSize: 11
            font.letterSpacing: 2
        }

        PadDirections {
            x: 42
            y: 56
            side: 118
            hitSize: 32
            margin: 8
            hitFill: "#3d3d44"

            Rectangle {
                anchors.fill: parent
                radius: 10
                color: "#1a1a1d"
            }
        }

        PadHit {
            buttonId: 2
            label: "SELECT"
            x: 220
            y: 88
            width: 96
            height: 22
            circle: false
            fill: "#4a4a52"
            textColor: "#eee"
            fontSize: 9
        }
        PadHit {
            buttonId: 3
            label: "START"
            x: 220
            y: 126
            width: 96
            height: 22
            circle: false
            fill: "#4a4a52"
            textColor: "#eee"
            fontSize: 9
        }
        PadHit {
            buttonId: 0
            label: "B"
            x: 448
            y: 84
            width: 58
            height: 58
            fill: "#d22b2b"
            textColor: "white"
            fontSize: 18
        }
        PadHit {
            buttonId: 8
            label: "A"
            x: 528
            y: 84
            width: 58
            height: 58
            fill: "#d22b2b"
            textColor: "white"
            fontSize: 18
        }
    }
}
