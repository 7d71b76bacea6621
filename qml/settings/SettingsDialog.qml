import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The settings window. The library and play settings are edited as drafts,
// copied in when the dialog opens and written only by Save. The accent
// colour is previewed live (the Library page writes it at once) and put back
// when the dialog is dismissed; the update switch acts at once by design.
Dialog {
    id: dlg

    property bool draftListView: false
    property string draftCoresDir: ""
    property bool draftAutoSave: true
    property bool draftFullscreen: false
    property bool draftUnlimitedSlots: false
    property real draftVolume: 1.0
    property string draftAccent: "#00b050"
    // The colour when the dialog opened; restored unless Save is pressed.
    property string savedAccent: "#00b050"

    function loadDrafts() {
        draftListView = library.viewMode === "list"
        draftCoresDir = library.coresDir
        draftAutoSave = emu.autoSaveState
        draftFullscreen = emu.startFullscreen
        draftUnlimitedSlots = emu.unlimitedSaveSlots
        draftVolume = emu.volume
        draftAccent = library.accentColor
        savedAccent = library.accentColor
    }

    function saveDrafts() {
        library.viewMode = draftListView ? "list" : "grid"
        library.coresDir = draftCoresDir
        library.accentColor = draftAccent
        emu.autoSaveState = draftAutoSave
        emu.startFullscreen = draftFullscreen
        emu.unlimitedSaveSlots = draftUnlimitedSlots
        emu.volume = draftVolume
        close()
    }

    function discardDrafts() {
        library.accentColor = savedAccent
        close()
    }

    readonly property Item overlayItem: Overlay.overlay

    title: qsTr("Settings")
    width: overlayItem ? Math.min(760, overlayItem.width - 36) : 760
    height: overlayItem ? Math.min(640, overlayItem.height - 36) : 640
    anchors.centerIn: parent
    padding: 0
    modal: true
    focus: true
    // Escape rejects the dialog; a press outside it does nothing.
    closePolicy: Popup.CloseOnEscape

    header: Item {
        implicitHeight: 0
    }
    footer: Item {
        implicitHeight: 0
    }

    background: Rectangle {
        radius: 14
        color: Theme.window
        border.width: 1
        border.color: Theme.menuBorder
    }

    onOpened: {
        loadDrafts()
        biosPage.refresh()
    }
    onRejected: discardDrafts()

    DialogShell {
        objectName: "shell"
        anchors.fill: parent
        title: qsTr("Settings")
        subtitle: qsTr("Library, playback, cores, and data folders")
        showClose: true
        tabs: [qsTr("Library"), qsTr("Playback"), qsTr("Cores"), qsTr("BIOS"), qsTr("Data")]
        currentIndex: pages.currentIndex
        onTabActivated: index => pages.currentIndex = index
        onCloseClicked: dlg.reject()

        body: StackLayout {
            id: pages
            objectName: "pages"
            anchors.fill: parent

            SettingsLibraryPage {
                objectName: "libraryPage"
                dialog: dlg
            }
            SettingsPlaybackPage {
                objectName: "playbackPage"
                dialog: dlg
            }
            SettingsCoresPage {
                objectName: "coresPage"
            }
            SettingsBiosPage {
                id: biosPage
                objectName: "biosPage"
            }
            SettingsDataPage {
                objectName: "dataPage"
            }
        }

        footer: [
            GhostButton {
                objectName: "cancelButton"
                text: qsTr("Cancel")
                onClicked: dlg.reject()
            },
            GhostButton {
                objectName: "saveButton"
                accent: true
                text: qsTr("Save")
                onClicked: dlg.saveDrafts()
            }
        ]
    }
}
