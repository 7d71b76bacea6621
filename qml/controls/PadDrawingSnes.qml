import QtQuick

// The 16-bit home console pad: rounded ends, coloured diamond of four face
// buttons, shoulder buttons standing above the body.
Item {
    PadBody {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 46
        width: 620
        height: 228
        radius: 114
        color: "#b7b3c6"
        border.color: "#9c98ad"

        PadPrint {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 28
            text: "SUPER NES"
            color: "#7f7a90"
            font.pixelSize: 10
            font.letterSpacing: 1.6
        }

        PadDirections {
            x: 58
            y: 68
            side: 108
            hitSize: 34
            margin: 4
            hitFill: "#3a3a44"
            hitTextColor: "#f4f4f8"
            fontSize: 11

            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: "#8d899b"
            }
            Rectangle {
                anchors.centerIn: parent
                width: 34
                height: 100
                radius: 8
                color: "#2b2b32"
            }
            Rectangle {
                anchors.centerIn: parent
                width: 100
                height: 34
                radius: 8
                color: "#2b2b32"
            }
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 118
            spacing: 14
            rotation: -18

            PadHit {
                buttonId: 2
                label: "SELECT"
                width: 58
                height: 18
                circle: false
                fill: "#6d687c"
                textColor: "#f6f4ff"
                fontSize: 8
                captionSide: "bottom"
            }
            PadHit {
                buttonId: 3
                label: "START"
                width: 58
                height: 18
                circle: false
                fill: "#6d687c"
                textColor: "#f6f4ff"
                fontSize: 8
                captionSide: "bottom"
            }
        }

        PadHit {
            buttonId: 9
            label: "X"
            x: 482
            y: 58
            width: 42
            height: 42
            fill: "#3b6fe8"
            textColor: "white"
            fontSize: 15
            captionSide: "top"
        }
        PadHit {
            buttonId: 8
            label: "A"
            x: 530
            y: 104
            width: 42
            height: 42
            fill: "#e24b4b"
            textColor: "white"
            fontSize: 15
            captionSide: "right"
        }
        PadHit {
            buttonId: 0
            label: "B"
            x: 482
            y: 150
            width: 42
            height: 42
            fill: "#f0c94a"
            textColor: "#1c1c1e"
            fontSize: 15
        }
        PadHit {
            buttonId: 1
            label: "Y"
            x: 434
            y: 104
            width: 42
            height: 42
            fill: "#3caf5c"
            textColor: "white"
            fontSize: 15
            captionSide: "left"
        }
    }

    // The shoulder buttons stand on the pad, above the body's top edge.
    PadHit {
        buttonId: 10
        label: "L"
        x: 78
        y: 18
        width: 118
        height: 26
        circle: false
        fill: "#9b97aa"
        textColor: "white"
        captionSide: "top"
    }
    PadHit {
        buttonId: 11
        label: "R"
        x: 524
        y: 18
        width: 118
        height: 26
        circle: false
        fill: "#9b97aa"
        textColor: "white"
        captionSide: "top"
    }
}
