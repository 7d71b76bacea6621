import QtQuick

// The direction pad of a drawn controller: a square cluster with a disc on the
// middle of each edge (Up, Down, Left, Right). Shapes declared inside it are
// drawn beneath the discs; the optional knob of a joystick is drawn over them.
Item {
    id: cluster

    property int side: 100
    property int hitSize: 32
    property int margin: 0
    property color hitFill: "#3a3a40"
    property color hitTextColor: "#eee"
    property real fontSize: 12
    property color upFill: hitFill
    property color upTextColor: hitTextColor
    property int knobSize: 0
    property color knobColor: "#111"

    default property alias parts: underlay.data

    readonly property real middle: (side - hitSize) / 2

    width: side
    height: side

    Item {
        id: underlay

        anchors.fill: parent
    }

    PadHit {
        buttonId: 4
        label: "▲"
        x: cluster.middle
        y: cluster.margin
        width: cluster.hitSize
        height: cluster.hitSize
        fill: cluster.upFill
        textColor: cluster.upTextColor
        fontSize: cluster.fontSize
        captionSide: "top"
    }
    PadHit {
        buttonId: 5
        label: "▼"
        x: cluster.middle
        y: cluster.side - cluster.hitSize - cluster.margin
        width: cluster.hitSize
        height: cluster.hitSize
        fill: cluster.hitFill
        textColor: cluster.hitTextColor
        fontSize: cluster.fontSize
    }
    PadHit {
        buttonId: 6
        label: "◀"
        x: cluster.margin
        y: cluster.middle
        width: cluster.hitSize
        height: cluster.hitSize
        fill: cluster.hitFill
        textColor: cluster.hitTextColor
        fontSize: cluster.fontSize
        captionSide: "left"
    }
    PadHit {
        buttonId: 7
        label: "▶"
        x: cluster.side - cluster.hitSize - cluster.margin
        y: cluster.middle
        width: cluster.hitSize
        height: cluster.hitSize
        fill: cluster.hitFill
        textColor: cluster.hitTextColor
        fontSize: cluster.fontSize
        captionSide: "right"
    }

    Rectangle {
        visible: cluster.knobSize > 0
        anchors.centerIn: parent
        width: cluster.knobSize
        height: cluster.knobSize
        radius: width / 2
        color: cluster.knobColor
    }
}
