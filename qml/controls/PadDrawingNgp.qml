import QtQuick

// SNK's pocket handheld, upright: screen on top, stick and two buttons below.
Item {
    PadBody {
        anchors.centerIn: parent
        width: 220
        height: 320
        radius: 18
        color: "#2a2a2e"
        border.color: "#111"

        PadScreen {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 20
            width: 168
            height: 112
            radius: 8
            color: "#111"

            PadScreen {
                anchors.fill: parent
                anchors.margins: 8
                color: "#365314"
                text: "NEO GEO"
                textColor: "#4d7c0f"
                textSize: 11
            }
        }

        PadDirections {
            x: 28
            y: 150
            side: 88
            hitSize: 28
            margin: 0
            hitFill: "#3a3a40"
        }

        // B sits low enough for the caption of Right to pass above it.
        PadHit {
            buttonId: 0
            label: "B"
            x: 124
            y: 204
            width: 34
            height: 34
            fill: "#eab308"
            textColor: "#1c1c1e"
        }
        PadHit {
            buttonId: 8
            label: "A"
            x: 164
            y: 168
            width: 34
            height: 34
            fill: "#eab308"
            textColor: "#1c1c1e"
            captionSide: "right"
        }
        PadHit {
            buttonId: 2
            label: "OPT"
            x: 70
            y: 280
            width: 40
            height: 16
            circle: false
            fill: "#3a3a40"
            textColor: "#eab308"
            fontSize: 8
        }
        PadHit {
            buttonId: 3
            label: "STA"
            x: 118
            y: 280
            width: 40
            height: 16
            circle: false
            fill: "#3a3a40"
            textColor: "#eab308"
            fontSize: 8
        }
    }
}
