import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The binding editor: pick a device and a system, click a drawn button or a
// hotkey chip, press the key or gamepad button to bind. Every change is
// written to the store at once (a running game sees it); the dialog frames
// the changes as one edit that Save keeps and ✕ or Escape undoes.
Dialog {
    id: dlg

    objectName: "controlsDialog"

    // The popup layer of the window; before there is one the largest size stands in.
    readonly property int overlayW: Overlay.overlay ? Overlay.overlay.width : 1080
    readonly property int overlayH: Overlay.overlay ? Overlay.overlay.height : 700

    function discardEdits() {
        controls.revertEdit()
        dlg.close()
    }

    function revealCurrentSystem() {
        const systems = controls.systems
        for (let i = 0; i < systems.length; ++i) {
            if (systems[i].id === controls.systemId) {
                sysList.currentIndex = i
                sysList.positionViewAtIndex(i, ListView.Contain)
                return
            }
        }
    }

    function systemLabel(id) {
        const systems = controls.systems
        for (let i = 0; i < systems.length; ++i) {
            if (systems[i].id === id)
                return systems[i].label
        }
        return ""
    }

    title: qsTr("Controls")
    modal: true
    // While the store listens, Escape belongs to it (it ends the listen); only
    // an idle dialog lets Escape close it.
    closePolicy: controls.listening ? Popup.NoAutoClose : Popup.CloseOnEscape
    anchors.centerIn: parent
    width: Math.min(1080, overlayW - 40)
    height: Math.min(700, overlayH - 40)
    // The bands stand 1 px in from the edges, so the background's border
    // shows all round; the top and bottom bands draw no fill, so its rounded
    // corners do too.
    padding: 1
    header: Item {
        height: 0
    }
    footer: Item {
        height: 0
    }
    background: Rectangle {
        radius: 14
        color: Theme.window
        border.width: 1
        border.color: Theme.menuBorder
    }

    onOpened: {
        controls.prepare()
        controls.beginEdit()
        const shown = library.currentSystem
        if (shown !== "all" && shown !== "recent" && shown !== "favorites")
            controls.systemId = shown
        Qt.callLater(dlg.revealCurrentSystem)
    }
    onRejected: controls.revertEdit()
    onClosed: controls.cancelListen()

    Connections {
        target: controls

        function onMappingChanged() {
            dlg.revealCurrentSystem()
        }
    }

    contentItem: ColumnLayout {
        spacing: 0

        ControlsHeader {
            Layout.fillWidth: true
            Layout.preferredHeight: 72
            onCloseClicked: dlg.discardEdits()
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            Rectangle {
                Layout.preferredWidth: 228
                Layout.fillHeight: true
                color: Theme.sidebar

                Rectangle {
                    anchors.right: parent.right
                    width: 1
                    height: parent.height
                    color: Theme.hairline
                }

                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 8

                    Text {
                        text: qsTr("Systems")
                        color: Theme.faint
                        font.family: Theme.uiFont
                        font.pixelSize: 11
                        font.capitalization: Font.AllUppercase
                    }

                    ListView {
                        id: sysList

                        objectName: "sysList"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        clip: true
                        spacing: 2
                        boundsBehavior: Flickable.StopAtBounds
                        model: controls.systems
                        ScrollBar.vertical: AppScrollBar {}

                        delegate: ControlsSystemRow {
                            width: ListView.view.width
                            onActivated: controls.systemId = systemId
                        }
                    }
                }
            }

            Rectangle {
                id: panel

                objectName: "padPanel"
                Layout.fillWidth: true
                Layout.fillHeight: true
                // The controllers are drawn for a light background in both modes.
                color: "#ececf2"
                clip: true

                Item {
                    id: well

                    anchors.fill: parent
                    anchors.margins: 12
                    anchors.bottomMargin: controls.listening ? 52 : 12

                    Rectangle {
                        anchors.centerIn: parent
                        width: Math.min(well.width, 720 * padHost.scale + 40)
                        height: Math.min(well.height, 360 * padHost.scale + 28)
                        radius: 24
                        color: Qt.rgba(0, 0, 0, 0.06)
                    }

                    Item {
                        id: padHost

                        objectName: "padHost"
                        anchors.centerIn: parent
                        width: 720
                        height: 360
                        // Shrinks with the room it has; never drawn larger than 1 : 1.
                        scale: Math.min(1, well.width / 720, well.height / 360)

                        Text {
                            objectName: "padTitle"
                            anchors.horizontalCenter: parent.horizontalCenter
                            y: 4
                            text: dlg.systemLabel(controls.systemId)
                            textFormat: Text.PlainText
                            color: Theme.mutedOnLight
                            font.family: Theme.uiFont
                            font.pixelSize: 13
                        }

                        ControllerPad {
                            id: controllerPad

                            objectName: "controllerPad"
                            anchors.horizontalCenter: parent.horizontalCenter
                            y: 22
                        }
                    }
                }

                Rectangle {
                    objectName: "listenHint"
                    visible: controls.listening
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 10
                    width: Math.min(hintText.implicitWidth + 28, panel.width - 24)
                    height: 32
                    radius: 16
                    color: "#ffd60a"

                    Text {
                        id: hintText
                        objectName: "hintText"

                        anchors.centerIn: parent
                        width: parent.width - 16
                        horizontalAlignment: Text.AlignHCenter
                        elide: Text.ElideRight
                        text: qsTr("Press a %1 for %2 — Esc cancels").arg(
                                  controls.device === "gamepad" ? qsTr("gamepad button") : qsTr("key")).arg(
                                  controls.listeningName)
                        color: "#1c1c1e"
                        font.family: Theme.uiFont
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                    }
                }
            }
        }

        Rectangle {
            objectName: "specialKeys"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.max(78, Math.min(118, specialsColumn.implicitHeight + 28))
            color: Theme.window
            clip: true

            Rectangle {
                width: parent.width
                height: 1
                color: Theme.hairline
            }

            Column {
                id: specialsColumn

                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 14
                spacing: 8

                Text {
                    text: qsTr("Special Keys")
                    color: Theme.faint
                    font.family: Theme.uiFont
                    font.pixelSize: 11
                    font.capitalization: Font.AllUppercase
                }

                Flow {
                    width: parent.width
                    spacing: 8

                    Repeater {
                        model: controls.specials

                        delegate: ControlsHotkeyChip {}
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            color: "transparent"

            Rectangle {
                width: parent.width
                height: 1
                color: Theme.hairline
            }

            Row {
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8

                GhostButton {
                    objectName: "resetButton"
                    text: qsTr("Reset Defaults")
                    onClicked: controls.resetSystem()
                }
                GhostButton {
                    objectName: "saveButton"
                    text: qsTr("Save")
                    accent: true
                    onClicked: {
                        controls.commitEdit()
                        dlg.close()
                    }
                }
            }
        }
    }
}
