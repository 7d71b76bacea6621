import QtQuick
import QtQuick.Controls

// The logo, the versions of the program, Qt and SDL, and the folders the
// program works with. The facts are read again on every opening, so a
// folder changed in the settings shows at once.
Dialog {
    id: dlg
    objectName: "aboutDialog"

    // The map of library.aboutInfo(); empty until the first opening.
    property var info: ({})

    function fact(key) {
        const value = info ? info[key] : undefined
        return value === undefined || value === null ? "" : String(value)
    }

    readonly property Item overlayItem: Overlay.overlay

    title: qsTr("About Vesmira - Retro Game Library")
    modal: true
    width: 460
    // As high as its rows (a long path wraps to more lines), within the
    // window; beyond that the body scrolls.
    height: overlayItem ? Math.min(implicitHeight, overlayItem.height - 36) : implicitHeight
    anchors.centerIn: parent
    padding: 22
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    header: DialogTitle {
        text: dlg.title
    }

    background: Rectangle {
        radius: 14
        color: Theme.window
        border.width: 1
        border.color: Theme.menuBorder
    }

    onOpened: info = library.aboutInfo()

    component FactRow: Column {
        id: row
        property alias label: labelText.text
        property alias value: valueText.text

        width: parent ? parent.width : implicitWidth
        spacing: 2

        Text {
            id: labelText
            color: Theme.faint
            font.pixelSize: 11
            font.weight: Font.DemiBold
        }
        Text {
            id: valueText
            objectName: "value"
            width: row.width
            textFormat: Text.PlainText
            // Long paths break at any character instead of widening the dialog.
            wrapMode: Text.WrapAnywhere
            color: Theme.text
            font.family: Theme.uiFont
            font.pixelSize: 12
        }
    }

    contentItem: Flickable {
        id: body
        objectName: "aboutBody"

        implicitHeight: facts.implicitHeight
        contentWidth: width
        contentHeight: facts.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: AppScrollBar {}

        Column {
            id: facts
            width: body.width
            spacing: 10

            Image {
                objectName: "logo"
                width: parent.width
                height: 248
                source: library.brandLogo
                sourceSize.height: 496
                fillMode: Image.PreserveAspectFit
                smooth: true
                mipmap: true
                asynchronous: true
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("Retro Game Library")
                color: Theme.muted
                font.family: Theme.uiFont
                font.pixelSize: 14
            }
            Text {
                objectName: "versionLine"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
                text: qsTr("Version %1").arg(dlg.fact("appVersion") || "0.1.0")
                color: Theme.muted
                font.family: Theme.uiFont
                font.pixelSize: 13
            }
            Rectangle {
                width: parent.width
                height: 1
                color: Theme.hairline
            }
            FactRow {
                objectName: "qtRow"
                label: qsTr("Qt")
                value: dlg.fact("qtVersion")
            }
            FactRow {
                objectName: "sdlRow"
                label: qsTr("SDL")
                value: dlg.fact("sdlVersion")
            }
            FactRow {
                objectName: "coresRow"
                label: qsTr("Cores")
                value: dlg.fact("coresDir")
            }
            FactRow {
                objectName: "dataRow"
                label: qsTr("Data")
                value: dlg.fact("userDataDir")
            }
            FactRow {
                objectName: "romsRow"
                label: qsTr("ROM library")
                value: dlg.fact("romsDir")
            }
        }
    }

    footer: Item {
        implicitHeight: 52

        Rectangle {
            objectName: "closeButton"
            anchors.right: parent.right
            anchors.rightMargin: 18
            anchors.verticalCenter: parent.verticalCenter
            width: 88
            height: 30
            radius: 7
            color: Theme.accent

            Text {
                anchors.centerIn: parent
                text: qsTr("Close")
                color: Theme.selectedText
                font.pixelSize: 12
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: dlg.close()
            }
        }
    }
}
