import QtQuick

// Sony's wide handheld: big screen in the middle, symbol buttons at the right.
Item {
    PadBody {
        anchors.centerIn: parent
        width: 640
        height: 236
        radius: 28
        color: "#1f1f23"
        border.color: "#111"

        PadScreen {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 36
            width: 260
            height: 148
            radius: 8
            color: "#111"
            text: "PSP"
            textColor: "#444"
            textSize: 16
        }

        PadDirections {
            x: 28
            y: 68
            side: 100
            hitSize: 32
            margin: 0
            hitFill: "#3a3a42"
        }

        PadHit {
            buttonId: 9
            label: "△"
            x: 542
            y: 58
            width: 34
            height: 34
            fill: "#5eead4"
            textColor: "#1c1c1e"
            captionSide: "top"
        }
        PadHit {
            buttonId: 8
            label: "○"
            x: 580
            y: 98
            width: 34
            height: 34
            fill: "#f87171"
            textColor: "white"
            captionSide: "right"
        }
        PadHit {
            buttonId: 0
            label: "×"
            x: 542
            y: 138
            width: 34
            height: 34
            fill: "#93c5fd"
            textColor: "#1c1c1e"
        }
        PadHit {
            buttonId: 1
            label: "□"
            x: 504
            y: 98
            width: 34
            height: 34
            fill: "#f0abfc"
            textColor: "#1c1c1e"
            captionSide: "left"
        }
        PadHit {
            buttonId: 10
            label: "L"
            x: 36
            y: 16
            width: 64
            height: 20
            circle: false
            fill: "#3f3f46"
            textColor: "white"
            fontSize: 10
            captionSide: "top"
        }
        PadHit {
            buttonId: 11
            label: "R"
            x: 540
            y: 16
            width: 64
            height: 20
            circle: false
            fill: "#3f3f46"
            textColor: "white"
            fontSize: 10
            captionSide: "top"
        }
        PadHit {
            buttonId: 3
            label: "START"
            x: 284
            y: 198
            width: 72
            height: 18
            circle: false
            fill: "#3f3f46"
            textColor: "white"
            fontSize: 8
        }
    }
}
