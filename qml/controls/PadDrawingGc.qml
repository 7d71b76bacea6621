import QtQuick

// The GameCube pad: a big green A with B, X and Y gathered around it.
Item {
    PadBody {
        anchors.centerIn: parent
        width: 600
        height: 248
        radius: 80
        color: "#c8cad2"
        border.color: "#9aa0ae"

        PadDirections {
            x: 40
            y: 70
            side: 100
            hitSize: 32
            margin: 0
            hitFill: "#3a3a42"
        }

        PadHit {
            buttonId: 3
            label: "START"
            x: 250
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
            x: 470
            y: 100
            width: 64
            height: 64
            fill: "#22c55e"
            textColor: "white"
            fontSize: 20
        }
        PadHit {
            buttonId: 0
            label: "B"
            x: 430
            y: 70
            width: 36
            height: 36
            fill: "#e11d48"
            textColor: "white"
            fontSize: 14
            captionSide: "left"
        }
        PadHit {
            buttonId: 9
            label: "X"
            x: 546
            y: 88
            width: 34
            height: 34
            fill: "#e5e5ea"
            textColor: "#1c1c1e"
            captionSide: "right"
        }
        PadHit {
            buttonId: 1
            label: "Y"
            x: 500
            y: 48
            width: 34
            height: 34
            fill: "#e5e5ea"
            textColor: "#1c1c1e"
            captionSide: "top"
        }
        PadHit {
            buttonId: 10
            label: "L"
            x: 48
            y: 16
            width: 80
            height: 22
            circle: false
            fill: "#6b7184"
            textColor: "white"
            captionSide: "top"
        }
        PadHit {
            buttonId: 11
            label: "R"
            x: 472
            y: 16
            width: 80
            height: 22
            circle: false
            fill: "#6b7184"
            textColor: "white"
            captionSide: "top"
        }
    }
}
