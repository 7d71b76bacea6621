import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Which systems need a BIOS file and whether the system folder holds one.
// A snapshot: the folder is read again only by refresh(), which the host
// calls whenever it is about to show the page.
ColumnLayout {
    id: page

    function refresh() {
        biosList.model = library.biosStatus()
    }

    spacing: 12

    Item {
        Layout.preferredHeight: 4
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 20
        Layout.rightMargin: 20
        spacing: 8

        Heading {
            Layout.fillWidth: true
            text: qsTr("System BIOS")
        }

        GhostButton {
            objectName: "refreshButton"
            text: qsTr("Refresh")
            onClicked: page.refresh()
        }

        GhostButton {
            objectName: "openSystemFolderButton"
            accent: true
            text: qsTr("Open folder")
            onClicked: {
                library.openUserFolder("system")
                page.refresh()
            }
        }
    }

    Note {
        Layout.fillWidth: true
        Layout.leftMargin: 20
        Layout.rightMargin: 20
        text: qsTr("Missing means the BIOS file is not in %1. Found means at least one required file is there. Vesmira never ships these files.").arg(library.systemDir)
    }

    ListView {
        id: biosList
        objectName: "biosList"

        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.leftMargin: 20
        Layout.rightMargin: 12
        Layout.bottomMargin: 20
        clip: true
        spacing: 8
        bottomMargin: 20
        boundsBehavior: Flickable.StopAtBounds
        model: library.biosStatus()
        footer: Item {
            height: 8
        }

        ScrollBar.vertical: AppScrollBar {}

        delegate: Card {
            id: biosCard

            required property var modelData
            readonly property bool present: modelData.present === true

            objectName: "bios:" + modelData.systemId
            width: ListView.view.width
            height: details.implicitHeight + 20
            ok: present
            color: present ? Theme.okCard : Theme.warnCard
            border.color: present ? Theme.okBorder : Theme.warnBorder

            Column {
                id: details
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 4

                RowLayout {
                    width: parent.width
                    spacing: 8

                    Text {
                        Layout.fillWidth: true
                        text: biosCard.modelData.system
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.text
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                    }

                    Badge {
                        objectName: "badge"
                        ok: biosCard.present
                        text: biosCard.present ? qsTr("Found") : qsTr("Missing")
                    }
                }

                Text {
                    objectName: "files"
                    width: parent.width
                    text: biosCard.present ? qsTr("Found: %1").arg(biosCard.modelData.found) : qsTr("Needed: %1").arg(biosCard.modelData.needed)
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.muted
                    font.pixelSize: 11
                }

                Text {
                    width: parent.width
                    text: biosCard.modelData.note
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.faint
                    font.pixelSize: 11
                }
            }
        }
    }
}
