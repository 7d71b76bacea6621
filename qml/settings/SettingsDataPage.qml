import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The update switch, which acts at once (it is no draft), and the user's
// data folders. The paths are read once, when the page is made.
SettingsPageFrame {
    id: page

    // The update server's host as the update checker reports it; empty while
    // no feed address is configured.
    readonly property string updateHost: updates.feedHost !== undefined ? updates.feedHost : ""

    spacing: 10

    Heading {
        text: qsTr("Updates")
    }

    Toggle {
        objectName: "updatesToggle"
        width: parent.width
        text: qsTr("Notify me when a new version is available")
        detail: page.updateHost.length > 0 ? qsTr("Vesmira checks %1 once a day. You can download the installer in the app and restart to install it.").arg(page.updateHost) : qsTr("Vesmira checks for updates once a day. You can download the installer in the app and restart to install it.")
        checked: updates.enabled
        onToggled: updates.enabled = checked
    }

    Heading {
        text: qsTr("Data folders")
    }

    Note {
        text: qsTr("Saves, states, screenshots, and covers stay on this computer. This app never ships ROMs or BIOS files.")
    }

    Repeater {
        model: [
            { "label": qsTr("App data"), "kind": "data", "path": library.userDataDir },
            { "label": qsTr("ROMs"), "kind": "roms", "path": library.userFolder("roms") },
            { "label": qsTr("BIOS"), "kind": "system", "path": library.userFolder("system") },
            { "label": qsTr("Saves"), "kind": "saves", "path": library.userFolder("saves") },
            { "label": qsTr("Save states"), "kind": "states", "path": library.userFolder("states") },
            { "label": qsTr("Screenshots"), "kind": "screenshots", "path": library.userFolder("screenshots") },
            { "label": qsTr("Covers"), "kind": "covers", "path": library.userFolder("covers") },
            { "label": qsTr("Log"), "kind": "log", "path": library.userFolder("log") }
        ]

        delegate: Card {
            id: folderCard

            required property var modelData

            objectName: "folder:" + modelData.kind
            width: parent ? parent.width : 0
            height: 52

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 8
                spacing: 10

                Column {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    spacing: 2

                    Text {
                        width: parent.width
                        text: folderCard.modelData.label
                        textFormat: Text.PlainText
                        color: Theme.text
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                    }

                    Text {
                        objectName: "path"
                        width: parent.width
                        text: folderCard.modelData.path
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        color: Theme.muted
                        font.pixelSize: 11
                    }
                }

                GhostButton {
                    text: qsTr("Open")
                    onClicked: library.openUserFolder(folderCard.modelData.kind)
                }
            }
        }
    }
}
