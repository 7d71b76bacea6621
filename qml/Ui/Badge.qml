import QtQuick
import QtQuick.Controls

// A small status pill, ok or warning.
Rectangle {
    property alias text: label.text
    property bool ok: true

    implicitWidth: label.implicitWidth + 16
    implicitHeight: 22
    radius: 11
    color: ok ? Theme.okFill : Theme.warnFill

    Label {
        id: label
        objectName: "label"
        anchors.centerIn: parent
        textFormat: Text.PlainText
        color: parent.ok ? Theme.okText : Theme.warnText
        font.pixelSize: 11
        font.weight: Font.DemiBold
    }
}
