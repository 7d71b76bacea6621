import QtQuick

// Sega's colour handheld: slate body, screen between the pad and buttons 1, 2.
Item {
    PadBody {
        anchors.centerIn: parent
        width: 600
        height: 248
        radius: 22
        color: "#1e293b"
        border.color: "#0f172a"

        PadScreen {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 28
            width: 220
            height: 140
            radius: 8
            color: "#111827"

            PadScreen {
                anchors.fill: parent
                anchors.margins: 10
                color: "#365314"
                text: "GAME GEAR"
                textColor: "#4d7c0f"
                textSize: 12
            }
        }

        PadDirections {
            x: 28
            y: 70
            side: 100
            hitSize: 32
            margin: 0
            hitFill: "#334155"
        }

        PadHit {
            buttonId: 0
            label: "1"
            x: 470
            y: 118
            width: 44
            height: 44
            fill: "#64748b"
            textColor: "white"
            fontSize: 16
        }
        PadHit {
            buttonId: 8
            label: "2"
            x: 526
            y: 86
            width: 44
            height: 44
            fill: "#64748b"
            textColor: "white"
            fontSize: 16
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
            fill: "#334155"
            textColor: "white"
            fontSize: 9
        }
    }
}
