import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Save states, fullscreen, the default volume and the play window's keys.
// Edits the dialog's drafts only.
SettingsPageFrame {
    id: page

    required property var dialog

    spacing: 16

    Heading {
        text: qsTr("Save states")
    }

    Toggle {
        objectName: "autoSaveToggle"
        width: parent.width
        text: qsTr("Write an auto-save when a game closes")
        detail: qsTr("Saves progress automatically when you quit the play window.")
        checked: page.dialog.draftAutoSave
        onToggled: page.dialog.draftAutoSave = checked
    }

    Toggle {
        objectName: "unlimitedSlotsToggle"
        width: parent.width
        text: qsTr("Unlimited save slots")
        detail: qsTr("Keep the usual 10 slots off. When on, Quick Save adds a new slot each time instead of stopping at 10.")
        checked: page.dialog.draftUnlimitedSlots
        onToggled: page.dialog.draftUnlimitedSlots = checked
    }

    Heading {
        text: qsTr("Display")
    }

    Toggle {
        objectName: "fullscreenToggle"
        width: parent.width
        text: qsTr("Start games in fullscreen")
        detail: qsTr("The play window opens fullscreen. Press F11 to toggle.")
        checked: page.dialog.draftFullscreen
        onToggled: page.dialog.draftFullscreen = checked
    }

    Heading {
        text: qsTr("Audio")
    }

    Column {
        width: parent.width
        spacing: 8

        RowLayout {
            width: parent.width

            Text {
                text: qsTr("Default volume")
                color: Theme.text
                font.pixelSize: 13
            }

            Item {
                Layout.fillWidth: true
            }

            Text {
                objectName: "volumeLabel"
                text: qsTr("%1%").arg(Math.round(volumeSlider.value * 100))
                color: Theme.muted
                font.pixelSize: 13
            }
        }

        Slider {
            id: volumeSlider
            objectName: "volumeSlider"
            width: parent.width
            from: 0
            to: 1.5
            value: page.dialog.draftVolume
            onMoved: page.dialog.draftVolume = value

            background: Rectangle {
                x: volumeSlider.leftPadding
                y: volumeSlider.topPadding + (volumeSlider.availableHeight - height) / 2
                implicitWidth: 200
                implicitHeight: 4
                width: volumeSlider.availableWidth
                height: 4
                radius: 2
                color: Theme.hairline

                Rectangle {
                    width: volumeSlider.visualPosition * parent.width
                    height: parent.height
                    radius: 2
                    color: Theme.accent
                }
            }

            handle: Rectangle {
                x: volumeSlider.leftPadding + volumeSlider.visualPosition * (volumeSlider.availableWidth - width)
                y: volumeSlider.topPadding + (volumeSlider.availableHeight - height) / 2
                implicitWidth: 16
                implicitHeight: 16
                radius: 8
                color: Theme.searchBg
                border.width: 2
                border.color: Theme.accent
            }
        }

        Note {
            text: qsTr("Used for new play sessions. In-game: + / − to change, M to mute.")
        }
    }

    Heading {
        text: qsTr("Play window keys")
    }

    Note {
        text: qsTr("Play window: Game menu and the top bar for Quick Save, Quick Load, and Fullscreen. P pause · F1 reset · F5 / F8 save / load · F6 / F7 change slot · Tab fast-forward · F11 fullscreen · F12 screenshot · Esc quit.")
    }
}
