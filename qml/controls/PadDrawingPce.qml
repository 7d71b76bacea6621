import QtQuick

// The PC Engine pad: grey brick, SELECT and RUN, buttons II and I.
Item {
    PadBody {
        anchors.centerIn: parent
        width: 560
        height: 210
        radius: 16
        color: "#4a4e56"
        border.color: "#35383e"

        PadPrint {
            x: 24
            y: 16
            text: "TURBO PAD"
            color: "#c8ccd4"
            font.pixelSize: 10
            font.letterSpacing: 1.4
        }

        PadDirections {
            x: 40
            y: 56
            side: 110
            hitSize: 32
            margin: 4
            hitFill: "#2c2c32"
        }

        PadHit {
            buttonId: 2
            label: "SEL"
            x: 210
            y: 96
            width: 52
            height: 18
            circle: false
            fill: "#6b7180"
            textColor: "white"
            fontSize: 8
        }
        PadHit {
            buttonId: 3
            label: "RUN"
            x: 274
            y: 96
            width: 52
            height: 18
            circle: false
            fill: "#6b7180"
            textColor: "white"
            fontSize: 8
        }
        PadHit {
            buttonId: 0
            label: "II"
            x: 370
            y: 80
            width: 56
            height: 56
            fill: "#e8e8ee"
            textColor: "#1c1c1e"
            fontSize: 16
        }
        PadHit {
            buttonId: 8
            label: "I"
            x: 446
            y: 80
            width: 56
            height: 56
            fill: "#e8e8ee"
            textColor: "#1c1c1e"
            fontSize: 16
        }
    }
}
