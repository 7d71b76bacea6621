import QtQuick
import QtQuick.Controls

// An on/off option with a title and a detail line. The owner binds checked to
// the value it shows and writes it back in onToggled.
Column {
    id: toggle

    property alias text: title.text
    property alias detail: detailLabel.text
    // An alias, not a copy: the check box sets its own state from C++ when the
    // user operates it, which keeps a binding the owner placed on checked,
    // where an assignment from QML would remove it.
    property alias checked: box.checked
    signal toggled

    spacing: 4

    CheckBox {
        id: box
        objectName: "box"
        padding: 0
        text: ""
        implicitWidth: title.implicitWidth
        implicitHeight: Math.max(18, title.implicitHeight)
        onToggled: toggle.toggled()

        indicator: Rectangle {
            x: 0
            y: (box.height - height) / 2
            width: 18
            height: 18
            radius: 4
            color: box.checked ? Theme.accent : Theme.searchBg
            border.width: 1
            border.color: box.checked ? Theme.accent : Theme.hairline

            Text {
                objectName: "mark"
                anchors.centerIn: parent
                text: box.checked ? "\u2713" : ""
                color: "white"
                font.pixelSize: 12
                font.bold: true
            }
        }

        contentItem: Text {
            id: title
            leftPadding: 26
            textFormat: Text.PlainText
            verticalAlignment: Text.AlignVCenter
            color: Theme.text
            font.family: Theme.uiFont
            font.pixelSize: 13
        }
    }

    Label {
        id: detailLabel
        objectName: "detail"
        leftPadding: 26
        width: toggle.width
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        color: Theme.muted
        font.pixelSize: 12
    }
}
