import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The known cores, whether each library file is in the cores folder, and
// their downloads. Follows the controller through bindings: the list is
// rebuilt on every change of the cores folder, which is also announced after
// each core download.
SettingsPageFrame {
    id: page

    spacing: 12

    RowLayout {
        width: parent.width
        spacing: 8

        Heading {
            Layout.fillWidth: true
            text: qsTr("Emulator cores")
        }

        GhostButton {
            objectName: "downloadMissingButton"
            accent: true
            visible: library.missingCoreCount > 0 || library.fetchingCores
            enabled: !library.fetchingCores
            text: library.fetchingCores ? qsTr("Downloading…") : qsTr("Download missing")
            onClicked: library.downloadMissingCores()
        }

        GhostButton {
            objectName: "openCoresFolderButton"
            text: qsTr("Open folder")
            onClicked: library.openUserFolder("cores")
        }
    }

    Note {
        text: qsTr("A core is the emulator engine for a system — Snes9x for SNES, mGBA for Game Boy Advance, and so on. Vesmira can download official Libretro cores when they are missing. Ready means the file is in the cores folder.")
    }

    Repeater {
        objectName: "coreRepeater"
        model: library.coreSummaries

        delegate: Card {
            id: coreCard

            required property var modelData
            readonly property bool ready: modelData.ready === true

            objectName: "core:" + modelData.fileName
            width: parent ? parent.width : 0
            height: 52

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 10

                Column {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    spacing: 2

                    Text {
                        width: parent.width
                        text: coreCard.modelData.label
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.text
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                    }

                    Text {
                        width: parent.width
                        text: coreCard.modelData.fileName
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        color: Theme.muted
                        font.pixelSize: 11
                    }
                }

                GhostButton {
                    objectName: "downloadButton"
                    visible: !coreCard.ready
                    enabled: !library.fetchingCores
                    text: qsTr("Download")
                    onClicked: library.downloadCore(coreCard.modelData.fileName)
                }

                Badge {
                    objectName: "badge"
                    ok: coreCard.ready
                    text: coreCard.ready ? qsTr("Ready") : qsTr("Missing")
                }
            }
        }
    }
}
