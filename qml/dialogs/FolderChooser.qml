import QtQuick
import QtQuick.Controls
import QtCore
import Qt.labs.folderlistmodel

// The folder chooser of Import ROMs, the setup wizard and the cores folder,
// in the kit's look. Open takes the folder shown (a path left typed in the
// field counts as shown), unless the user selected one of its sub-folders:
// a ROM folder split by system is the usual layout, and a chooser that
// selected its first sub-folder by itself would import one system and say
// nothing. The subtitle always names what Open takes. The folder is listed
// on the model's own thread.
Dialog {
    id: chooser

    // The folder shown; set it before open() to start elsewhere than home.
    property url currentFolder: StandardPaths.writableLocation(StandardPaths.HomeLocation)
    // What Open takes: the sub-folder the user selected, else the folder shown.
    property url selectedFolder: currentFolder
    readonly property bool subFolderSelected: selectedFolder.toString() !== currentFolder.toString()
    // Another program can remove or lock a folder while it is shown: what
    // the controller said of it is asked again whenever the listing changes,
    // and before Open takes a folder.
    property int recheck: 0
    // Asked of the controller: the listing's own status cannot tell a
    // missing folder from one not listed yet.
    readonly property bool folderMissing: {
        recheck
        return !library.isFolder(currentFolder.toString())
    }
    // An unreadable folder lists as an empty one: only the system can say
    // which it is. Open takes neither it nor an unreadable sub-folder.
    readonly property string folderReadError: {
        recheck
        return library.folderReadError(currentFolder.toString())
    }
    readonly property bool selectedUnreadable: {
        recheck
        return subFolderSelected && library.folderReadError(selectedFolder.toString()).length > 0
    }
    readonly property bool canOpen: !folderMissing && folderReadError.length === 0 && !selectedUnreadable
    // A path left in the field without Return is what the user sees as the
    // folder; Open must not take another one.
    readonly property bool pathEdited: pathInput.text !== localPath(currentFolder)
    readonly property Item overlayItem: Overlay.overlay

    function localPath(url) {
        const text = url.toString()
        if (!text.startsWith("file://"))
            return text
        const path = decodeURIComponent(text.substring(7))
        return path.length > 1 && path.endsWith("/") ? path.slice(0, -1) : path
    }

    function fileUrl(path) {
        return "file://" + path.split("/").map(encodeURIComponent).join("/")
    }

    function folderName(url) {
        const path = localPath(url)
        return oneLine(path === "/" ? path : path.substring(path.lastIndexOf("/") + 1))
    }

    // A name as it is shown: its line breaks as a mark, so that it keeps to
    // its line and is still seen whole, not as its first line.
    function oneLine(name) {
        return name.replace(/[\n\r\v\f\u0085\u2028\u2029]/g, "\u21b5")
    }

    // Entering a folder shows it with nothing selected.
    function showFolder(url) {
        currentFolder = url
        selectedFolder = currentFolder
    }

    // An absolute path without empty, "." and ".." parts, as the file
    // manager writes it; ".." above the root stays at the root.
    function cleanPath(path) {
        const parts = []
        for (const part of path.split("/")) {
            if (part === "..")
                parts.pop()
            else if (part !== "" && part !== ".")
                parts.push(part)
        }
        return "/" + parts.join("/")
    }

    // The folder a typed path names, relative to the folder shown; the
    // folder shown for an empty one.
    function typedFolder(text) {
        let path = text.trim()
        if (path.length === 0)
            return currentFolder
        if (!path.startsWith("/"))
            path = localPath(currentFolder) + "/" + path
        return fileUrl(cleanPath(path))
    }

    // The field then shows the path cleaned, also when it named the folder
    // shown already.
    function enterTyped(text) {
        if (text.trim().length === 0)
            return
        showFolder(typedFolder(text))
        forgetTypedPath()
    }

    function rowOf(url) {
        for (let row = 0; row < folders.count; ++row) {
            if (folders.get(row, "fileUrl").toString() === url.toString())
                return row
        }
        return -1
    }

    // A typed path gives way to a choice made in the list after it: the
    // field shows the folder shown again, and follows it from then on.
    function forgetTypedPath() {
        if (pathEdited)
            pathInput.text = Qt.binding(() => localPath(currentFolder))
    }

    function selectRow(row) {
        if (row < 0 || row >= folders.count)
            return
        forgetTypedPath()
        selectedFolder = folders.get(row, "fileUrl")
        list.positionViewAtIndex(row, ListView.Contain)
    }

    onCurrentFolderChanged: selectedFolder = currentFolder
    onAboutToShow: selectedFolder = currentFolder
    onOpened: list.forceActiveFocus()

    anchors.centerIn: overlayItem
    width: overlayItem ? Math.min(620, overlayItem.width - 36) : 620
    height: overlayItem ? Math.min(500, overlayItem.height - 36) : 500
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape

    header: Item {
        implicitHeight: 0
    }

    background: Rectangle {
        radius: 14
        color: Theme.window
        border.width: 1
        border.color: Theme.menuBorder
    }

    FolderListModel {
        id: folders
        folder: chooser.currentFolder
        showFiles: false
        showDirsFirst: true
        showDotAndDotDot: false
        showHidden: false
        sortField: FolderListModel.Name
        sortCaseSensitive: false
        onCountChanged: ++chooser.recheck
        onStatusChanged: ++chooser.recheck
    }

    contentItem: DialogShell {
        title: chooser.title
        subtitle: chooser.pathEdited ? qsTr("Open takes the folder shown, \u201c%1\u201d").arg(chooser.folderName(chooser.typedFolder(pathInput.text))) : chooser.folderMissing ? qsTr("Open needs a folder that exists") : !chooser.canOpen ? qsTr("Open needs a folder that can be read") : chooser.subFolderSelected ? qsTr("Open takes the selected folder \u201c%1\u201d").arg(chooser.folderName(chooser.selectedFolder)) : qsTr("Open takes the folder shown, \u201c%1\u201d").arg(chooser.folderName(chooser.currentFolder))

        Shortcut {
            sequence: "Ctrl+L"
            enabled: chooser.opened
            onActivated: {
                pathInput.forceActiveFocus()
                pathInput.selectAll()
            }
        }

        body: Item {
            anchors.fill: parent
            anchors.margins: 20

            Row {
                id: pathRow
                width: parent.width
                spacing: 8

                GhostButton {
                    objectName: "upButton"
                    height: 30
                    text: qsTr("Up")
                    enabled: chooser.localPath(chooser.currentFolder) !== "/"
                    onClicked: chooser.showFolder(folders.parentFolder)
                }

                Rectangle {
                    objectName: "pathBar"
                    width: pathRow.width - x
                    height: 30
                    radius: 7
                    color: Theme.searchBg
                    border.width: 1
                    border.color: pathInput.activeFocus ? Theme.accent : Theme.searchBorder

                    TextInput {
                        id: pathInput
                        objectName: "pathField"
                        anchors.fill: parent
                        anchors.leftMargin: 10
                        anchors.rightMargin: 10
                        verticalAlignment: TextInput.AlignVCenter
                        clip: true
                        selectByMouse: true
                        text: chooser.localPath(chooser.currentFolder)
                        color: Theme.text
                        selectionColor: Theme.accent
                        selectedTextColor: Theme.selectedText
                        font.family: Theme.uiFont
                        font.pixelSize: 12
                        onAccepted: {
                            chooser.enterTyped(text)
                            list.forceActiveFocus()
                        }
                    }
                }
            }

            Rectangle {
                anchors.top: pathRow.bottom
                anchors.topMargin: 12
                anchors.bottom: parent.bottom
                width: parent.width
                radius: 8
                color: Theme.content
                border.width: 1
                border.color: Theme.hairline
                clip: true

                ListView {
                    id: list
                    objectName: "folderList"
                    anchors.fill: parent
                    anchors.margins: 1
                    model: folders
                    boundsBehavior: Flickable.StopAtBounds
                    keyNavigationEnabled: false
                    highlightFollowsCurrentItem: false
                    ScrollBar.vertical: AppScrollBar {}

                    Keys.onUpPressed: chooser.selectRow(Math.max(0, chooser.rowOf(chooser.selectedFolder) - 1))
                    Keys.onDownPressed: chooser.selectRow(chooser.rowOf(chooser.selectedFolder) + 1)
                    Keys.onReturnPressed: {
                        if (chooser.subFolderSelected)
                            chooser.showFolder(chooser.selectedFolder)
                    }
                    Keys.onEnterPressed: {
                        if (chooser.subFolderSelected)
                            chooser.showFolder(chooser.selectedFolder)
                    }
                    Keys.onPressed: event => {
                        if (event.key === Qt.Key_Backspace && chooser.localPath(chooser.currentFolder) !== "/") {
                            chooser.showFolder(folders.parentFolder)
                            event.accepted = true
                        }
                    }

                    delegate: Rectangle {
                        id: row
                        required property string fileName
                        required property url fileUrl
                        required property int index
                        // Not while a typed path stands for the folder shown.
                        readonly property bool selected: !chooser.pathEdited && chooser.selectedFolder.toString() === fileUrl.toString()

                        objectName: "folderRow"
                        width: ListView.view.width
                        height: 32
                        color: selected ? Theme.okFill : (rowMouse.containsMouse ? Theme.hoverFill : "transparent")

                        Rectangle {
                            visible: row.selected
                            width: 3
                            height: parent.height
                            color: Theme.accent
                        }

                        // A folder drawn from two shapes: no icon font to rely on.
                        Item {
                            id: glyph
                            x: 14
                            anchors.verticalCenter: parent.verticalCenter
                            width: 16
                            height: 13

                            Rectangle {
                                width: 7
                                height: 4
                                radius: 1
                                color: Theme.faint
                            }
                            Rectangle {
                                y: 2
                                width: 16
                                height: 11
                                radius: 2
                                color: Theme.faint
                            }
                        }

                        Text {
                            objectName: "folderName"
                            anchors.left: glyph.right
                            anchors.leftMargin: 10
                            anchors.right: chevron.left
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            text: chooser.oneLine(row.fileName)
                            textFormat: Text.PlainText
                            elide: Text.ElideMiddle
                            color: Theme.text
                            font.family: Theme.uiFont
                            font.pixelSize: 13
                            font.weight: row.selected ? Font.DemiBold : Font.Normal
                        }

                        Text {
                            id: chevron
                            anchors.right: parent.right
                            anchors.rightMargin: 14
                            anchors.verticalCenter: parent.verticalCenter
                            text: "\u203a"
                            color: Theme.muted
                            font.pixelSize: 16
                        }

                        MouseArea {
                            id: rowMouse
                            anchors.fill: parent
                            hoverEnabled: true
                            // A second click gives the choice back to the folder shown.
                            onClicked: {
                                if (row.selected)
                                    chooser.selectedFolder = chooser.currentFolder
                                else
                                    chooser.selectRow(row.index)
                                list.forceActiveFocus()
                            }
                            onDoubleClicked: chooser.showFolder(row.fileUrl)
                        }
                    }
                }

                Text {
                    objectName: "listNote"
                    anchors.centerIn: parent
                    width: parent.width - 40
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    readonly property bool warns: chooser.folderMissing || chooser.folderReadError.length > 0
                    visible: warns || (folders.status === FolderListModel.Ready && folders.count === 0)
                    text: chooser.folderMissing ? qsTr("There is no folder at this path.") : chooser.folderReadError.length > 0 ? qsTr("This folder cannot be read (%1).").arg(chooser.folderReadError) : qsTr("No folders in this one.")
                    color: warns ? Theme.warnText : Theme.muted
                    font.family: Theme.uiFont
                    font.pixelSize: 12
                }
            }
        }

        footer: [
            GhostButton {
                objectName: "cancelButton"
                text: qsTr("Cancel")
                onClicked: chooser.reject()
            },
            GhostButton {
                objectName: "openButton"
                accent: true
                text: qsTr("Open")
                enabled: chooser.canOpen || chooser.pathEdited
                onClicked: {
                    if (chooser.pathEdited)
                        chooser.enterTyped(pathInput.text)
                    ++chooser.recheck
                    if (chooser.canOpen)
                        chooser.accept()
                }
            }
        ]
    }
}
