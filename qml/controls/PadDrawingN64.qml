import QtQuick

// The 64-bit pad seen from above: big A and B, four yellow C buttons, the Z
// trigger drawn below the body's middle.
Item {
    PadBody {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 28
        width: 500
        height: 268
        radius: 40
        color: "#c8cad2"
        border.color: "#9aa0ae"

        PadDirections {
            x: 10
            y: 44
            side: 100
            hitSize: 32
            margin: 0
            hitFill: "#3a3a42"
        }

        PadHit {
            buttonId: 3
            label: "START"
            x: 204
            y: 108
            width: 80
            height: 24
            circle: false
            fill: "#6b7184"
            textColor: "white"
            fontSize: 10
        }
        PadHit {
            buttonId: 8
            label: "A"
            x: 392
            y: 118
            width: 46
            height: 46
            fill: "#3b82f6"
            textColor: "white"
            fontSize: 16
        }
        PadHit {
            buttonId: 0
            label: "B"
            x: 340
            y: 74
            width: 40
            height: 40
            fill: "#22c55e"
            textColor: "white"
            fontSize: 15
            captionSide: "left"
        }
        PadHit {
            buttonId: 9
            label: "C▲"
            x: 416
            y: 24
            width: 30
            height: 30
            fill: "#fbbf24"
            textColor: "#1c1c1e"
            fontSize: 9
            captionSide: "top"
        }
        PadHit {
            buttonId: 1
            label: "C▼"
            x: 416
            y: 84
            width: 30
            height: 30
            fill: "#fbbf24"
            textColor: "#1c1c1e"
            fontSize: 9
        }
        PadHit {
            buttonId: 12
            label: "C◀"
            x: 384
            y: 54
            width: 30
            height: 30
            fill: "#fbbf24"
            textColor: "#1c1c1e"
            fontSize: 9
            captionSide: "left"
        }
        PadHit {
            buttonId: 13
            label: "C▶"
            x: 448
            y: 54
            width: 30
            height: 30
            fill: "#fbbf24"
            textColor: "#1c1c1e"
            fontSize: 9
            captionSide: "right"
        }
        PadHit {
            buttonId: 10
            label: "Z"
            x: 220
            y: 210
            width: 56
            height: 24
            circle: false
            fill: "#4b5563"
            textColor: "white"
        }
        PadHit {
            buttonId: 11
            label: "R"
            x: 392
            y: 8
            width: 64
            height: 20
            circle: false
            fill: "#6b7184"
            textColor: "white"
            fontSize: 11
            captionSide: "top"
        }
    }
}
