import QtQuick
import QtQuick.Controls

// Every popup menu of the program: a rounded panel, roomy rows and a check
// mark column, so all labels start at the same x whether checkable or not.
// Before Qt 6.8 every popup is an item in the window's overlay, never a
// separate native window, so there is no popup type to choose.
Menu {
    id: menu

    padding: 6
    overlap: 2
    font.family: Theme.uiFont
    font.pixelSize: 13

    delegate: MenuItem {
        id: item

        implicitWidth: 256
        implicitHeight: 32
        leftPadding: 32
        rightPadding: 14
        topPadding: 0
        bottomPadding: 0
        font.family: Theme.uiFont
        font.pixelSize: 13

        arrow: Item {
            implicitWidth: 0
            implicitHeight: 0
        }

        indicator: Item {
            x: 10
            width: 18
            height: item.height

            Text {
                objectName: "checkMark"
                anchors.centerIn: parent
                visible: item.checkable && item.checked
                text: "✓"
                color: Theme.accent
                font.family: Theme.uiFont
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
        }

        contentItem: Text {
            text: item.text
            textFormat: Text.PlainText
            font.family: Theme.uiFont
            font.pixelSize: 13
            color: item.enabled ? Theme.text : Theme.faint
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }

        background: Item {
            implicitWidth: 256
            implicitHeight: 32

            Rectangle {
                objectName: "highlight"
                anchors.fill: parent
                anchors.leftMargin: 4
                anchors.rightMargin: 4
                anchors.topMargin: 1
                anchors.bottomMargin: 1
                radius: 8
                color: item.highlighted && item.enabled ? Theme.menuHover : "transparent"
            }
        }
    }

    // No shadow: the opaque panel alone, as flat as the rest of the window.
    background: Item {
        implicitWidth: 268
        implicitHeight: 40

        Rectangle {
            objectName: "panel"
            anchors.fill: parent
            radius: 12
            color: Theme.menuBg
            border.width: 1
            border.color: Theme.menuBorder
        }
    }
}
