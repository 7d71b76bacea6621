import QtQuick
import QtQuick.Controls

// Offers the newer version the update checker found: its notes, the
// download with its progress, and the restart that installs it. Every state
// comes from "updates"; failures reach the user through its checkFailed.
Dialog {
    id: dlg
    objectName: "updateDialog"

    title: qsTr("Update available")
    modal: true
    width: 440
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

    // Whatever closed it, a running download stops and the version is set
    // aside, so an automatic check does not offer it again.
    onClosed: {
        if (updates.downloading)
            updates.cancelDownload()
        updates.dismiss()
    }

    contentItem: Column {
        spacing: 12

        Text {
            objectName: "headline"
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: qsTr("Vesmira %1 is available").arg(updates.latestVersion)
            color: Theme.text
            font.family: Theme.uiFont
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
        Text {
            objectName: "explanation"
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: updates.readyToInstall ? qsTr("The update is ready. Restart Vesmira to install %1.").arg(updates.latestVersion) : qsTr("You have %1. Vesmira can download the installer and restart to install it.").arg(updates.currentVersion)
            color: Theme.muted
            font.family: Theme.uiFont
            font.pixelSize: 13
        }
        Text {
            objectName: "notes"
            width: parent.width
            visible: updates.notes.length > 0
            wrapMode: Text.Wrap
            maximumLineCount: 8
            elide: Text.ElideRight
            textFormat: Text.PlainText
            text: updates.notes
            color: Theme.text
            font.family: Theme.uiFont
            font.pixelSize: 12
        }
        Text {
            objectName: "quitWarning"
            width: parent.width
            visible: emu.running && updates.readyToInstall
            wrapMode: Text.Wrap
            text: qsTr("Quit the game before installing.")
            color: Theme.warnText
            font.family: Theme.uiFont
            font.pixelSize: 12
        }
        Text {
            objectName: "installProblem"
            width: parent.width
            visible: updates.readyToInstall && updates.installProblem.length > 0
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: updates.installProblem
            color: Theme.warnText
            font.family: Theme.uiFont
            font.pixelSize: 12
        }
        Rectangle {
            id: track
            objectName: "progressTrack"
            width: parent.width
            height: 6
            radius: 3
            visible: updates.downloading || updates.readyToInstall
            color: Theme.cardBg

            Rectangle {
                objectName: "progressFill"
                height: parent.height
                radius: 3
                // Never a sliver narrower than its own rounding.
                width: Math.max(6, track.width * updates.downloadProgress)
                color: Theme.accent
            }
        }
    }

    footer: Item {
        implicitHeight: 52

        Row {
            anchors.right: parent.right
            anchors.rightMargin: 18
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            GhostButton {
                objectName: "laterButton"
                text: qsTr("Later")
                onClicked: dlg.close()
            }
            GhostButton {
                objectName: "openPageButton"
                text: qsTr("Open page")
                visible: updates.pageUrl.length > 0 && !updates.readyToInstall
                onClicked: {
                    updates.openPage()
                    dlg.close()
                }
            }
            GhostButton {
                objectName: "cancelButton"
                text: qsTr("Cancel")
                visible: updates.downloading
                onClicked: updates.cancelDownload()
            }
            GhostButton {
                objectName: "downloadButton"
                accent: true
                text: qsTr("Download")
                visible: !updates.readyToInstall && !updates.downloading
                enabled: updates.pageUrl.length > 0 && !updates.checking
                onClicked: updates.downloadUpdate()
            }
            GhostButton {
                objectName: "installButton"
                accent: true
                text: qsTr("Restart and install")
                visible: updates.readyToInstall
                enabled: !emu.running
                onClicked: updates.installAndRestart(emu.running)
            }
        }
    }
}
