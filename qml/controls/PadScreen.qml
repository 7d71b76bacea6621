import QtQuick

// A screen or bezel on a handheld's body, optionally with a name printed
// in its middle.
Rectangle {
    id: screen

    property string text: ""
    property color textColor: "#000000"
    property real textSize: 11
    property real letterSpacing: 0

    PadPrint {
        anchors.centerIn: parent
        visible: screen.text.length > 0
        text: screen.text
        color: screen.textColor
        font.pixelSize: screen.textSize
        font.letterSpacing: screen.letterSpacing
    }
}
