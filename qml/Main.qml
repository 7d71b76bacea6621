import QtQuick
import QtQuick.Controls

// The library window: menus and search, the library view, the status bar
// with its busy line, the error toast, drop import, the BIOS question, and
// the start-up chain splash screen, setup wizard, delayed update check. It
// reaches the application only through "emu", "library" and "updates";
// "updates" may be null, so every use of it is guarded.
ApplicationWindow {
    id: root

    // What the toast shows; empty hides it.
    property string toast: ""
    readonly property bool busyWork: library.fetchingCovers || library.fetchingMetadata || library.fetchingCores
    readonly property real busyProgress: {
        if (library.fetchingCores && library.coreTotal > 0)
            return library.coreDone / library.coreTotal
        if (library.fetchingCovers)
            return library.coverProgress
        if (library.fetchingMetadata && library.metadataTotal > 0)
            return library.metadataDone / library.metadataTotal
        return 0
    }

    function showError(message) {
        toast = message
        // A message raised while the splash screen plays (a ROM from the
        // command line that cannot be played) shows over it, and its time
        // runs only once the splash has gone, while the window is in view.
        if (splash.visible)
            toastTimer.stop()
        else
            toastTimer.restart()
    }

    function clearSearchText() {
        searchField.text = ""
        library.clearSearch()
    }

    width: 1320
    height: 840
    minimumWidth: 980
    minimumHeight: 620
    visible: true
    flags: Qt.Window
    visibility: Window.Maximized
    // A second instance looks for this title; keep it the same everywhere.
    title: "Vesmira - " + qsTr("Retro Game Library")
    color: Theme.window
    font.family: Theme.uiFont

    palette {
        window: Theme.window
        windowText: Theme.text
        base: Theme.searchBg
        text: Theme.text
        button: Theme.sidebar
        buttonText: Theme.text
        highlight: Theme.accent
        highlightedText: Theme.selectedText
        mid: Theme.hairline
        placeholderText: Theme.faint
        // Qt's own dialogs (the folder chooser where the desktop has none)
        // draw their bands and rows in these; their light defaults would put
        // the dark mode's light text on white. Unset, the light mode keeps
        // Qt's own.
        light: Theme.dark ? Theme.content : undefined
        midlight: Theme.dark ? Theme.menuHover : undefined
        dark: Theme.dark ? Theme.menuBorder : undefined
    }

    Binding {
        target: Theme
        property: "mode"
        value: library.theme
    }
    Binding {
        target: Theme
        property: "accentHex"
        value: library.accentColor
    }

    Component.onCompleted: splash.open()

    // A checkable menu action whose check mark always follows `on`: a click
    // toggles `checked` before `triggered`, so the binding is put back.
    component CheckAction: Action {
        property bool on: false
        checkable: true
        checked: on
        onTriggered: checked = Qt.binding(() => on)
    }

    // An item of the Game menu. The menu closes before the action runs: an
    // action that ends the game disables the menu, and a disabled menu stays
    // open, greyed, in the middle of its own closing.
    component GameAction: Action {
        signal chosen
        onTriggered: {
            gameMenu.dismiss()
            chosen()
        }
    }

    // The plain buttons of the BIOS question: no hover colour, no hand cursor.
    component DialogButton: Rectangle {
        id: dialogButton
        property alias text: buttonLabel.text
        property bool accent: false
        signal clicked
        height: 30
        radius: 7
        color: accent ? Theme.accent : Theme.searchBg
        border.width: accent ? 0 : 1
        border.color: Theme.hairline
        Text {
            id: buttonLabel
            anchors.centerIn: parent
            font.family: Theme.uiFont
            font.pixelSize: 12
            color: dialogButton.accent ? Theme.selectedText : Theme.text
        }
        MouseArea {
            anchors.fill: parent
            // The question is asked by a click on a game's Play; the rest of
            // a double click there is no answer.
            enabled: !library.restOfClaimedClick
            onClicked: dialogButton.clicked()
        }
    }

    header: Rectangle {
        implicitHeight: 36
        color: Theme.toolbar

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: Theme.hairline
        }

        MenuBar {
            id: menus
            objectName: "menus"

            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: implicitWidth
            spacing: 2
            leftPadding: 8
            rightPadding: 8
            topPadding: 4
            bottomPadding: 4
            font.family: Theme.uiFont
            font.pixelSize: 13
            background: null

            delegate: MenuBarItem {
                id: barItem
                enabled: menu ? menu.enabled : true
                implicitHeight: 28
                leftPadding: 12
                rightPadding: 12
                font.family: Theme.uiFont
                font.pixelSize: 13
                background: Rectangle {
                    radius: 7
                    color: barItem.highlighted || barItem.pressed ? Theme.menuHover : "transparent"
                }
                contentItem: Text {
                    text: barItem.text
                    font: barItem.font
                    color: barItem.enabled ? Theme.text : Theme.faint
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }

            AppMenu {
                id: fileMenu
                title: qsTr("File")

                Action {
                    text: qsTr("Import ROMs…")
                    onTriggered: importDialog.open()
                }
                Action {
                    text: library.scanning ? qsTr("Scanning…") : qsTr("Rescan Library")
                    enabled: !library.scanning
                    onTriggered: library.rescan()
                }
                AppMenuSeparator {}
                Action {
                    text: qsTr("Controls…")
                    onTriggered: controlsDialog.open()
                }
                Action {
                    text: qsTr("Settings…")
                    onTriggered: settingsDialog.open()
                }
                Action {
                    text: qsTr("Setup Wizard…")
                    onTriggered: setupWizard.open()
                }
                AppMenuSeparator {}
                Action {
                    readonly property bool checking: updates ? updates.checking : false
                    text: checking ? qsTr("Checking for updates…") : qsTr("Check for Updates…")
                    enabled: updates !== null && !checking
                    onTriggered: updates.checkNow()
                }
                Action {
                    text: qsTr("About Vesmira")
                    onTriggered: aboutDialog.open()
                }
            }

            AppMenu {
                id: gameMenu
                title: qsTr("Game")
                enabled: emu.running
                // A game that ends in its own window takes the open menu with it.
                onEnabledChanged: {
                    if (!enabled)
                        dismiss()
                }

                GameAction {
                    text: emu.paused ? qsTr("Resume") : qsTr("Pause")
                    onChosen: emu.pause()
                }
                GameAction {
                    text: qsTr("Reset")
                    onChosen: emu.reset()
                }
                GameAction {
                    text: qsTr("Screenshot")
                    onChosen: emu.screenshot()
                }
                AppMenuSeparator {}
                GameAction {
                    text: qsTr("Stop")
                    onChosen: emu.stop()
                }
            }

            AppMenu {
                id: viewMenu
                title: qsTr("View")

                CheckAction {
                    text: qsTr("Grid")
                    on: library.viewMode === "grid"
                    onTriggered: library.viewMode = "grid"
                }
                CheckAction {
                    text: qsTr("List")
                    on: library.viewMode === "list"
                    onTriggered: library.viewMode = "list"
                }
                AppMenuSeparator {}
                CheckAction {
                    text: qsTr("Light")
                    on: library.theme === "light"
                    onTriggered: library.theme = "light"
                }
                CheckAction {
                    text: qsTr("Dark")
                    on: library.theme === "dark"
                    onTriggered: library.theme = "dark"
                }
                AppMenuSeparator {}
                Action {
                    text: qsTr("Open BIOS Folder")
                    onTriggered: library.openUserFolder("system")
                }
                Action {
                    text: qsTr("Open Screenshots")
                    onTriggered: library.openUserFolder("screenshots")
                }
                Action {
                    text: qsTr("Open Save States")
                    onTriggered: library.openUserFolder("states")
                }
            }
        }

        Rectangle {
            id: searchBox

            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            width: 228
            height: 28
            radius: 7
            color: Theme.searchBg
            border.width: 1
            border.color: searchField.activeFocus ? Theme.accent : Theme.searchBorder

            Text {
                anchors.left: parent.left
                anchors.leftMargin: 9
                anchors.verticalCenter: parent.verticalCenter
                text: "⌕"
                color: Theme.muted
                font.pixelSize: 14
            }

            TextInput {
                id: searchField
                objectName: "searchField"

                anchors.fill: parent
                anchors.leftMargin: 26
                anchors.rightMargin: text.length > 0 ? 28 : 10
                verticalAlignment: TextInput.AlignVCenter
                color: Theme.text
                selectionColor: Theme.accent
                selectedTextColor: Theme.selectedText
                font.family: Theme.uiFont
                font.pixelSize: 12
                clip: true

                onTextChanged: {
                    library.search = text
                    collectWhileTypingPauses.restart()
                }

                // Each key shows other games in the cards, and the new texts
                // they take set off the script engine's collection every few
                // keys, about 8 ms with this window's scene: enough to make
                // that key miss a frame. Collecting in the pause after a key
                // leaves the next keys room.
                Timer {
                    id: collectWhileTypingPauses
                    interval: 60
                    onTriggered: gc()
                }
                // Reached only where the window's Escape shortcut does not act.
                Keys.onEscapePressed: {
                    root.clearSearchText()
                    focus = false
                }

                Text {
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    visible: searchField.text.length === 0 && !searchField.activeFocus
                    text: qsTr("Search games")
                    color: Theme.muted
                    font.family: Theme.uiFont
                    font.pixelSize: 12
                }
            }

            Text {
                id: clearSign

                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                visible: searchField.text.length > 0
                text: "✕"
                color: Theme.muted
                font.pixelSize: 12

                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -6
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.clearSearchText()
                }
            }
        }
    }

    Shortcut {
        sequence: "Escape"
        enabled: !splash.opened
        onActivated: {
            if (searchField.text.length > 0)
                root.clearSearchText()
            else
                library.clearSelection()
        }
    }

    DropArea {
        id: content

        anchors.fill: parent

        onDropped: drop => {
            if (!drop.hasUrls)
                return
            drop.acceptProposedAction()
            library.importUrls(drop.urls)
        }

        Row {
            anchors.fill: parent

            Sidebar {
                id: sidebar
                width: 236
                height: parent.height
            }

            Rectangle {
                width: 1
                height: parent.height
                color: Theme.hairline
            }

            GameGrid {
                id: gameView
                width: content.width - 237 - details.width
                height: parent.height
            }

            GameDetails {
                id: details
                height: parent.height
            }
        }

        // A popup of its own, stacked above every dialog and its dim layer:
        // a dialog that reports through the toast (the update dialog's failed
        // download) stays open while the message shows. It takes no focus,
        // and neither keys nor Escape from the window or the dialog below.
        Popup {
            id: toastBox
            objectName: "toastPopup"

            z: 1000
            visible: root.toast.length > 0
            modal: false
            dim: false
            focus: false
            closePolicy: Popup.NoAutoClose
            x: Math.round((content.width - width) / 2)
            y: content.height - 44 - height
            width: Math.min(content.width - 48, toastText.implicitWidth + 28)
            height: toastText.contentHeight + 16
            leftPadding: 11
            rightPadding: 11
            topPadding: 8
            bottomPadding: 8

            background: Rectangle {
                objectName: "toast"
                radius: 8
                color: "#1d1d1f"
            }

            contentItem: Text {
                id: toastText
                objectName: "toastText"
                text: root.toast
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: "#f5f5f7"
                font.family: Theme.uiFont
                font.pixelSize: 13
            }
        }
    }

    footer: Rectangle {
        id: statusBar
        objectName: "statusBar"

        readonly property bool showBusyLine: root.busyWork && !splash.opened

        height: root.busyWork ? 38 : 26
        color: Theme.toolbar
        Behavior on height {
            NumberAnimation {
                duration: 140
                easing.type: Easing.OutCubic
            }
        }

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 1
            color: Theme.hairline
        }

        Rectangle {
            id: busyTrack
            objectName: "busyTrack"
            visible: statusBar.showBusyLine
            y: 1
            width: parent.width
            height: 3
            color: Qt.rgba(0, 0, 0, 0.07)

            Rectangle {
                id: busyBar
                objectName: "busyBar"
                height: parent.height
                width: busyTrack.width * Math.max(0.02, root.busyProgress)
                color: Theme.accent
                Behavior on width {
                    NumberAnimation {
                        duration: 160
                        easing.type: Easing.OutCubic
                    }
                }
            }
        }

        Text {
            id: statusText
            objectName: "statusText"
            anchors.left: parent.left
            anchors.leftMargin: 18
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: statusBar.showBusyLine ? 2 : 0
            textFormat: Text.PlainText
            color: Theme.muted
            font.family: Theme.uiFont
            font.pixelSize: 11
            text: {
                if (splash.opened)
                    return library.status
                if (library.fetchingCores)
                    return qsTr("Downloading cores  %1 / %2").arg(library.coreDone).arg(library.coreTotal)
                if (library.fetchingCovers)
                    return qsTr("Downloading missing covers  %1 / %2").arg(library.coverDone).arg(library.coverTotal)
                if (library.fetchingMetadata)
                    return qsTr("Updating titles and metadata  %1 / %2").arg(library.metadataDone).arg(library.metadataTotal)
                return library.status
            }
        }

        Text {
            id: gameCountText
            objectName: "gameCountText"
            anchors.right: parent.right
            anchors.rightMargin: 18
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: statusBar.showBusyLine ? 2 : 0
            textFormat: Text.PlainText
            color: Theme.muted
            font.family: Theme.uiFont
            font.pixelSize: 11
            text: emu.running ? (emu.hudHint.length > 0 ? emu.hudHint : qsTr("Playing")) : library.games.count + qsTr(" games")
        }
    }

    Timer {
        id: toastTimer
        interval: 6000
        onTriggered: root.toast = ""
    }

    Timer {
        id: updateCheckTimer
        interval: 1800
        repeat: false
        onTriggered: {
            if (updates)
                updates.autoCheck()
        }
    }

    Connections {
        target: emu
        function onErrorOccurred(message) {
            root.showError(message)
        }
    }

    Connections {
        target: library
        function onErrorOccurred(message) {
            root.showError(message)
        }
        function onConfirmLaunch(path, coreId, message) {
            biosDialog.romPath = path
            biosDialog.coreId = coreId
            biosDialog.message = message
            biosDialog.open()
        }
    }

    Connections {
        target: updates
        ignoreUnknownSignals: true
        function onUpdateAvailable() {
            updateDialog.open()
        }
        function onUpToDate() {
            root.showError(qsTr("Vesmira is up to date (%1).").arg(updates.currentVersion))
        }
        function onCheckFailed(message) {
            root.showError(message)
        }
    }

    FolderChooser {
        id: importDialog
        objectName: "importDialog"
        title: qsTr("Import ROMs")
        onAccepted: library.importRoms(selectedFolder)
    }

    Dialog {
        id: biosDialog
        objectName: "biosDialog"

        property string romPath: ""
        property string coreId: ""
        property string message: ""

        anchors.centerIn: Overlay.overlay
        width: 420
        padding: 18
        modal: true
        // The later presses of the double click on a game's Play that asked
        // would close the question before it is seen.
        closePolicy: library.restOfClaimedClick ? Popup.CloseOnEscape
                                                : Popup.CloseOnEscape | Popup.CloseOnPressOutside
        title: qsTr("BIOS missing")

        header: DialogTitle {
            text: biosDialog.title
        }

        background: Rectangle {
            radius: 12
            color: Theme.window
            border.color: Theme.menuBorder
        }

        contentItem: Text {
            width: 384
            text: biosDialog.message
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            color: Theme.text
            font.family: Theme.uiFont
            font.pixelSize: 13
        }

        footer: Item {
            implicitHeight: 52

            Row {
                objectName: "biosButtons"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8

                DialogButton {
                    width: 88
                    text: qsTr("Cancel")
                    onClicked: biosDialog.close()
                }
                DialogButton {
                    width: 110
                    text: qsTr("BIOS folder")
                    onClicked: library.openUserFolder("system")
                }
                DialogButton {
                    width: 100
                    accent: true
                    text: qsTr("Play anyway")
                    onClicked: {
                        biosDialog.close()
                        library.launchGame(biosDialog.romPath, biosDialog.coreId, true)
                    }
                }
            }
        }
    }

    SplashScreen {
        id: splash
        onClosed: {
            if (root.toast.length > 0)
                toastTimer.restart()
            if (!library.setupComplete)
                setupWizard.open()
            else
                updateCheckTimer.restart()
        }
    }
    SetupWizard {
        id: setupWizard
        onClosed: updateCheckTimer.restart()
    }
    SettingsDialog {
        id: settingsDialog
    }
    ControlsDialog {
        id: controlsDialog
    }
    AboutDialog {
        id: aboutDialog
    }
    UpdateDialog {
        id: updateDialog
    }
}
