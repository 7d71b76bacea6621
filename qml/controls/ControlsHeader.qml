import QtQuick
import QtQuick.Layouts

// The controls dialog's title band: title and hint, the device switch, and
// the close glyph that discards the edit.
Rectangle {
    id: header

    signal closeClicked

    // The dialog's background shows through, with its rounded corners.
    color: "transparent"

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.hairline
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 22
        anchors.rightMargin: 20
        spacing: 16

        Column {
            Layout.alignment: Qt.AlignVCenter
            spacing: 2

            Text {
                text: qsTr("Controls")
                color: Theme.text
                font.family: Theme.uiFont
                font.pixelSize: 22
                font.weight: Font.DemiBold
            }
            Text {
                text: qsTr("Click a button, then press a key. Right-click to clear.")
                color: Theme.muted
                font.family: Theme.uiFont
                font.pixelSize: 12
            }
        }

        Item {
            Layout.fillWidth: true
        }

        ControlsDeviceSwitch {
            Layout.alignment: Qt.AlignVCenter
        }

        Text {
            objectName: "closeGlyph"
            Layout.alignment: Qt.AlignVCenter
            text: "✕"
            color: Theme.muted
            font.pixelSize: 16

            MouseArea {
                anchors.fill: parent
                anchors.margins: -8
                cursorShape: Qt.PointingHandCursor
                onClicked: header.closeClicked()
            }
        }
    }
}
