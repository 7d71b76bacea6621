import QtQuick

// The 8-bit Sega pad: a black brick with two red buttons.
Item {
    PadBody {
        anchors.centerIn: parent
        width: 560
        height: 210
        radius: 16
        color: "#1a1a1c"
        border.color: "#111"

        PadPrint {
            x: 24
            y: 16
            text: "MASTER SYSTEM"
            color: "#6a6a70"
            font.pixelSize: 10
            font.letterSpacing: 1.4
        }

        PadDirections {
            x: 40
            y: 56
            side: 110
            hitSize: 32
            margin: 4
            hitFill: "#3a3a40"
        }

        PadHit {
            buttonId: 3
            label: "PAUSE"
            x: 220
            y: 94
            width: 72
            height: 22
            circle: false
            fill: "#3f3f46"
            textColor: "white"
            fontSize: 9
        }
        PadHit {
            buttonId: 0
            label: "1"
            x: 360
            y: 80
            width: 56
            height: 56
            fill: "#d22b2b"
            textColor: "white"
            fontSize: 18
        }
        PadHit {
            buttonId: 8
            label: "2"
            x: 438
            y: 80
            width: 56
            height: 56
            fill: "#d22b2b"
            textColor: "white"
            fontSize: 18
        }
    }
}
