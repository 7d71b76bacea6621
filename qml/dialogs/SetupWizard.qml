import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The first-run guide: Welcome, ROMs, BIOS and Cores. Leaving it by Skip or
// Finish marks setup as complete, so it does not open by itself again. While
// the library scans or imports it stays on its step and cannot be left, so
// an import is never left running behind a closed wizard.
Dialog {
    id: dlg
    objectName: "setupWizard"

    property int step: 0
    // The start-menu shortcut was created during this opening.
    property bool shortcutMade: false
    // The last import's own result ("Copied …"): the cover download that
    // follows an import takes the library's status at once.
    property string importResult: ""
    // The desktop's application menu entry stands in for the start menu here.
    readonly property bool onWindows: Qt.platform.os === "windows" || Qt.platform.os === "linux"
    // On Linux the button writes the desktop entry of the application menu.
    readonly property bool applicationMenu: Qt.platform.os === "linux"
    readonly property var stepTitles: [qsTr("Welcome"), qsTr("ROMs"), qsTr("BIOS"), qsTr("Cores")]
    readonly property var stepHints: [qsTr("Import a ROM folder, check BIOS files, and download missing Libretro cores"), qsTr("Choose a folder of ROMs to copy into your library"), qsTr("Copy BIOS dumps you own into the system folder"), qsTr("Download official Libretro cores when they are missing")]

    function goTo(index) {
        if (library.scanning)
            return
        // Entering the BIOS step always shows the system folder as it is now.
        if (index === 2 && step === 2)
            biosPage.refresh()
        step = index
    }

    function finish() {
        library.completeSetup()
        close()
    }

    onStepChanged: {
        if (step === 2)
            biosPage.refresh()
    }

    onAboutToShow: {
        step = 0
        shortcutMade = false
        importResult = ""
        biosPage.refresh()
    }

    Connections {
        target: library
        function onStatusChanged() {
            if (library.status.startsWith("Copied"))
                dlg.importResult = library.status
        }
        // Another run of the library's worker makes the last result old news.
        function onScanningChanged() {
            if (library.scanning)
                dlg.importResult = ""
        }
    }

    anchors.centerIn: parent
    width: Overlay.overlay ? Math.min(700, Overlay.overlay.width - 36) : 700
    height: Overlay.overlay ? Math.min(620, Overlay.overlay.height - 36) : 620
    modal: true
    padding: 0
    closePolicy: Popup.NoAutoClose
    title: qsTr("Setup")

    header: Item {
        implicitHeight: 0
    }

    background: Rectangle {
        radius: 14
        color: Theme.window
        border.width: 1
        border.color: Theme.menuBorder
    }

    contentItem: DialogShell {
        id: shell
        objectName: "shell"

        title: qsTr("Setup")
        subtitle: dlg.stepHints[dlg.step]
        tabs: dlg.stepTitles
        currentIndex: dlg.step
        onTabActivated: index => dlg.goTo(index)

        body: StackLayout {
            id: pages
            objectName: "pages"
            anchors.fill: parent
            currentIndex: dlg.step

            Flickable {
                id: welcomePage
                objectName: "welcomePage"
                clip: true
                contentWidth: width
                contentHeight: welcomeColumn.implicitHeight + 32
                ScrollBar.vertical: AppScrollBar {}

                Column {
                    id: welcomeColumn
                    x: 20
                    y: 16
                    width: welcomePage.width - 40
                    spacing: 12

                    Heading {
                        text: qsTr("Vesmira")
                    }
                    Text {
                        text: qsTr("Retro Game Library")
                        color: Theme.muted
                        font.family: Theme.uiFont
                        font.pixelSize: 15
                    }
                    Note {
                        text: qsTr("Import a ROM folder, check BIOS files, and download missing Libretro cores. Vesmira never ships ROMs or BIOS dumps.")
                    }
                    GhostButton {
                        objectName: "shortcutButton"
                        visible: dlg.onWindows
                        enabled: !dlg.shortcutMade
                        text: {
                            if (dlg.applicationMenu)
                                return dlg.shortcutMade ? qsTr("Added to application menu") : qsTr("Add to application menu")
                            return dlg.shortcutMade ? qsTr("Start Menu shortcut created") : qsTr("Create Start Menu shortcut")
                        }
                        // A failed attempt leaves the button ready for another try.
                        onClicked: dlg.shortcutMade = library.createStartMenuShortcut()
                    }
                }
            }

            Flickable {
                id: romsPage
                objectName: "romsPage"
                clip: true
                contentWidth: width
                contentHeight: romsColumn.implicitHeight + 32
                ScrollBar.vertical: AppScrollBar {}

                Column {
                    id: romsColumn
                    x: 20
                    y: 16
                    width: romsPage.width - 40
                    spacing: 12

                    Heading {
                        text: qsTr("ROM folder")
                    }
                    Note {
                        text: qsTr("Choose a folder of ROMs. Files are copied into your Vesmira library, grouped by system. You can import more later from File → Import ROMs.")
                    }
                    RowLayout {
                        width: parent.width
                        spacing: 8

                        Label {
                            objectName: "romsFolder"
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
                            objectName: "chooseFolderButton"
                            accent: true
                            enabled: !library.scanning
                            text: library.scanning ? qsTr("Importing…") : qsTr("Choose folder")
                            onClicked: wizardImport.open()
                        }
                    }
                    Note {
                        objectName: "importNote"
                        visible: library.scanning || dlg.importResult.length > 0
                        text: library.scanning ? library.status : dlg.importResult
                    }
                }
            }

            SettingsBiosPage {
                id: biosPage
            }

            SettingsCoresPage {}
        }

        footer: [
            GhostButton {
                objectName: "skipButton"
                text: qsTr("Skip")
                enabled: !library.scanning
                onClicked: dlg.finish()
            },
            GhostButton {
                objectName: "backButton"
                text: qsTr("Back")
                visible: dlg.step > 0
                enabled: !library.scanning
                onClicked: dlg.goTo(dlg.step - 1)
            },
            GhostButton {
                objectName: "nextButton"
                accent: true
                text: dlg.step >= 3 ? qsTr("Finish") : qsTr("Next")
                enabled: !library.scanning
                onClicked: {
                    if (dlg.step >= 3)
                        dlg.finish()
                    else
                        dlg.goTo(dlg.step + 1)
                }
            }
        ]
    }

    FolderChooser {
        id: wizardImport
        objectName: "wizardImport"
        title: qsTr("Import ROMs")
        onAccepted: library.importRoms(selectedFolder)
    }
}
