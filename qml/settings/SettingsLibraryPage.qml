import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// ROM folder, accent colour, list view and cores folder. Edits the dialog's
// drafts; only the accent colour reaches the library at once, as a preview
// the dialog takes back when it is dismissed.
SettingsPageFrame {
    id: page

    required property var dialog

    // The colours the library keeps brand images for, in the order shown.
    readonly property var accentPalette: ["#00b050", "#007a3d", "#0a84ff", "#2563eb", "#7c3aed", "#a855f7", "#db2777", "#f43f5e", "#f59e0b", "#f97316", "#14b8a6", "#06b6d4", "#64748b"]

    spacing: 16

    Heading {
        text: qsTr("ROM library")
    }

    Note {
        text: qsTr("File → Import ROMs copies games into this folder, grouped by system. Dropping files on the window does the same.")
    }

    RowLayout {
        width: parent.width
        spacing: 8

        Text {
            Layout.fillWidth: true
            text: library.userFolder("roms")
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            color: Theme.muted
            font.pixelSize: 12
        }

        GhostButton {
            objectName: "openRomsButton"
            text: qsTr("Open")
            onClicked: library.openUserFolder("roms")
        }

        GhostButton {
            objectName: "rescanButton"
            enabled: !library.scanning
            text: library.scanning ? qsTr("Scanning…") : qsTr("Rescan")
            onClicked: library.rescan()
        }
    }

    Heading {
        text: qsTr("Accent color")
    }

    Flow {
        width: parent.width
        spacing: 8

        Repeater {
            model: page.accentPalette

            delegate: Rectangle {
                required property string modelData
                readonly property bool current: modelData === page.dialog.draftAccent

                objectName: "swatch:" + modelData
                width: 28
                height: 28
                radius: 14
                color: modelData
                border.width: 2
                border.color: current ? Theme.text : "transparent"

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        page.dialog.draftAccent = parent.modelData
                        library.accentColor = parent.modelData
                    }
                }
            }
        }
    }

    Heading {
        text: qsTr("Library")
    }

    Toggle {
        objectName: "listViewToggle"
        width: parent.width
        text: qsTr("Use list view")
        detail: qsTr("The library opens on the cover grid. Turn this on only if you prefer a list.")
        checked: page.dialog.draftListView
        onToggled: page.dialog.draftListView = checked
    }

    Heading {
        text: qsTr("Cores folder")
    }

    Note {
        text: qsTr("Linux cores are .so files. Put them in this folder or download them on the Cores page.")
    }

    RowLayout {
        width: parent.width
        spacing: 8

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 34
            radius: 7
            color: Theme.searchBg
            border.width: 1
            border.color: Theme.hairline

            TextInput {
                id: coresField
                objectName: "coresField"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                clip: true
                color: Theme.text
                selectByMouse: true
                font.family: Theme.uiFont
                font.pixelSize: 12
                text: page.dialog.draftCoresDir
                onTextEdited: page.dialog.draftCoresDir = text
            }
        }

        GhostButton {
            objectName: "browseCoresButton"
            text: qsTr("Browse")
            onClicked: coresFolderDialog.open()
        }

        GhostButton {
            objectName: "openCoresButton"
            text: qsTr("Open")
            onClicked: library.openUserFolder("cores")
        }
    }

    FolderChooser {
        id: coresFolderDialog
        objectName: "coresFolderDialog"
        title: qsTr("Cores folder")
        // Kept as the local-file URL the dialog gives; the controller turns
        // it into a path when the draft is saved.
        onAccepted: page.dialog.draftCoresDir = selectedFolder.toString()
    }
}
