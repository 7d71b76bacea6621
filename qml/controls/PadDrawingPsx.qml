import QtQuick

// The 32-bit Sony pad: four symbol buttons and two shoulder pairs.
Item {
    PadBody {
        anchors.centerIn: parent
        width: 640
        height: 248
        radius: 48
        color: "#1f1f23"
        border.color: "#3f3f46"

        PadDirections {
            x: 48
            y: 68
            side: 108
            hitSize: 32
            margin: 4
            hitFill: "#3a3a42"
        }

        PadHit {
            buttonId: 2
            label: "SELECT"
            x: 249
            y: 114
            width: 64
            height: 20
            circle: false
            fill: "#3f3f46"
            textColor: "white"
            fontSize: 8
        }
        PadHit {
            buttonId: 3
            label: "START"
            x: 327
            y: 114
            width: 64
            height: 20
            circle: false
            fill: "#3f3f46"
            textColor: "white"
            fontSize: 8
        }
        PadHit {
            buttonId: 9
            label: "△"
            x: 492
            y: 58
            width: 42
            height: 42
            fill: "#5eead4"
            textColor: "#1c1c1e"
            fontSize: 16
            captionSide: "top"
        }
        PadHit {
            buttonId: 8
            label: "○"
            x: 540
            y: 104
            width: 42
            height: 42
            fill: "#f87171"
            textColor: "white"
            fontSize: 16
            captionSide: "right"
        }
        PadHit {
            buttonId: 0
            label: "×"
            x: 492
            y: 150
            width: 42
            height: 42
            fill: "#93c5fd"
            textColor: "#1c1c1e"
            fontSize: 16
        }
        PadHit {
            buttonId: 1
            label: "□"
            x: 444
            y: 104
            width: 42
            height: 42
            fill: "#f0abfc"
            textColor: "#1c1c1e"
            fontSize: 16
            captionSide: "left"
        }
        PadHit {
            buttonId: 10
            label: "L1"
            x: 44
            y: 16
            width: 72
            height: 22
            circle: false
            fill: "#3f3f46"
            textColor: "white"
            fontSize: 11
            captionSide: "top"
        }
        PadHit {
            buttonId: 11
            label: "R1"
            x: 524
            y: 16
            width: 72
            height: 22
            circle: false
            fill: "#3f3f46"
            textColor: "white"
            fontSize: 11
            captionSide: "top"
        }
        PadHit {
            buttonId: 12
            label: "L2"
            x: 44
            y: 210
            width: 72
            height: 20
            circle: false
            fill: "#3f3f46"
            textColor: "white"
            fontSize: 11
        }
        PadHit {
            buttonId: 13
            label: "R2"
            x: 524
            y: 210
            width: 72
            height: 20
            circle: false
            fill: "#3f3f46"
            textColor: "white"
            fontSize: 11
        }
    }
}
