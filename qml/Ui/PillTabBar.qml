import QtQuick

// The row of tabs of DialogShell. A click only reports the pill: the owner's
// bound currentIndex decides the highlight, so an owner that refuses a change
// keeps its own tab highlighted.
Rectangle {
    id: bar

    property var model: []
    property int currentIndex: 0
    signal activated(int index)

    implicitHeight: 46
    // The dialog's background shows through, its border included.
    color: "transparent"

    function labelOf(entry) {
        if (typeof entry === "string")
            return entry
        if (entry !== null && typeof entry === "object" && entry.label !== undefined)
            return String(entry.label)
        return ""
    }

    Row {
        x: 18
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        Repeater {
            model: bar.model

            delegate: Rectangle {
                id: pill
                objectName: "pill" + index

                required property var modelData
                required property int index
                readonly property bool current: index === bar.currentIndex

                width: label.implicitWidth + 22
                height: 28
                radius: 8
                color: current ? Theme.sidebar : (mouseArea.containsMouse ? Theme.hoverFill : "transparent")

                Text {
                    id: label
                    objectName: "label"
                    anchors.centerIn: parent
                    text: bar.labelOf(pill.modelData)
                    textFormat: Text.PlainText
                    color: pill.current ? Theme.text : Theme.muted
                    font.family: Theme.uiFont
                    font.pixelSize: 13
                    font.weight: pill.current ? Font.DemiBold : Font.Normal
                }

                MouseArea {
                    id: mouseArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: bar.activated(pill.index)
                }
            }
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.hairline
    }
}
