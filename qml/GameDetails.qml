import QtQuick
import QtQuick.Controls

// The selected game: cover, title and chips, Play and three actions, the
// system's BIOS state, and what is known about the game, its file and its
// save states. Everything is read from the library's selected game; every
// action is one call on the library controller.
Rectangle {
    id: panel

    readonly property var info: library.selectedGame
    readonly property bool lookingUp: library.fetchingMetadata

    // An About value, or what stands for an unknown one.
    function dash(value) {
        const text = (value === undefined || value === null) ? "" : String(value)
        if (text.length > 0)
            return text
        return lookingUp ? qsTr("Looking up…") : "—"
    }

    component ActionButton: Rectangle {
        id: action

        property string label
        signal activated

        width: (body.width - 16) / 3
        height: 30
        radius: 8
        color: Theme.searchBg
        border.width: 1
        border.color: Theme.hairline

        Text {
            anchors.centerIn: parent
            text: action.label
            color: Theme.text
            font.pixelSize: 11
        }

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: action.activated()
        }
    }

    visible: library.selectedPath.length > 0
    width: visible ? 348 : 0
    color: Theme.sidebar

    Rectangle {
        width: 1
        height: parent.height
        color: Theme.hairline
    }

    Column {
        id: outer

        anchors.fill: parent
        anchors.margins: 16
        spacing: 10

        Row {
            width: outer.width

            Text {
                width: outer.width - 28
                text: qsTr("Game")
                color: Theme.faint
                font.pixelSize: 11
                font.weight: Font.DemiBold
                font.letterSpacing: 0.6
                font.capitalization: Font.AllUppercase
            }
            Text {
                id: closeSign
                text: "✕"
                color: Theme.muted
                font.pixelSize: 14

                MouseArea {
                    objectName: "closeArea"
                    anchors.fill: parent
                    anchors.margins: -6
                    cursorShape: Qt.PointingHandCursor
                    onClicked: library.clearSelection()
                }
            }
        }

        Flickable {
            id: scroller

            objectName: "scroller"
            width: outer.width
            height: outer.height - 26
            clip: true
            contentWidth: width
            contentHeight: body.implicitHeight + 12
            boundsBehavior: Flickable.StopAtBounds

            ScrollBar.vertical: AppScrollBar {}

            Column {
                id: body

                width: scroller.width - 8
                spacing: 12

                Rectangle {
                    id: coverBox

                    width: body.width
                    height: 200
                    radius: 10
                    color: Theme.cardBg
                    clip: true

                    Text {
                        anchors.centerIn: parent
                        visible: panel.info.coverPath.length === 0
                        text: qsTr("No cover yet")
                        color: Theme.faint
                        font.family: Theme.uiFont
                        font.pixelSize: 13
                    }

                    Image {
                        objectName: "detailsCover"
                        anchors.fill: parent
                        source: panel.info.coverPath
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                        smooth: true
                        // Decoded for the box (twice its size for dense screens).
                        sourceSize: Qt.size(2 * coverBox.width, 2 * coverBox.height)
                    }

                    Rectangle {
                        objectName: "favoriteBadge"
                        visible: panel.info.favorite
                        anchors.top: parent.top
                        anchors.right: parent.right
                        anchors.margins: 8
                        width: 26
                        height: 26
                        radius: 13
                        color: "#ccffffff"

                        Text {
                            anchors.centerIn: parent
                            text: "♥"
                            color: "#ff4d6d"
                            font.pixelSize: 13
                        }
                    }
                }

                Column {
                    width: body.width
                    spacing: 6

                    Text {
                        objectName: "detailsTitle"
                        width: parent.width
                        text: panel.info.title
                        textFormat: Text.PlainText
                        wrapMode: Text.WordWrap
                        color: Theme.text
                        font.family: Theme.uiFont
                        font.pixelSize: 18
                        font.weight: Font.DemiBold
                    }

                    Flow {
                        objectName: "chips"
                        width: parent.width
                        spacing: 6

                        Repeater {
                            model: [panel.info.systemName, panel.info.region, panel.info.year, panel.info.genre]

                            Rectangle {
                                required property string modelData
                                visible: modelData.length > 0
                                width: chipText.implicitWidth + 14
                                height: 22
                                radius: 11
                                color: Theme.chipFill

                                Text {
                                    id: chipText
                                    anchors.centerIn: parent
                                    text: parent.modelData
                                    textFormat: Text.PlainText
                                    color: Theme.muted
                                    font.family: Theme.uiFont
                                    font.pixelSize: 11
                                }
                            }
                        }
                    }
                }

                Rectangle {
                    objectName: "playButton"
                    width: body.width
                    height: 36
                    radius: 8
                    color: playArea.containsMouse ? Theme.accentHover : Theme.accent

                    Text {
                        anchors.centerIn: parent
                        text: qsTr("Play")
                        color: Theme.selectedText
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                    }

                    MouseArea {
                        id: playArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: library.launchGame(panel.info.path, panel.info.coreId)
                    }
                }

                Row {
                    spacing: 8

                    ActionButton {
                        objectName: "action_favorite"
                        label: panel.info.favorite ? qsTr("Unfavorite") : qsTr("Favorite")
                        onActivated: library.toggleFavorite(panel.info.path)
                    }
                    ActionButton {
                        objectName: "action_reveal"
                        label: qsTr("Reveal")
                        onActivated: library.revealGame(panel.info.path)
                    }
                    ActionButton {
                        objectName: "action_cover"
                        label: qsTr("Cover")
                        onActivated: library.fetchCover(panel.info.path)
                    }
                }

                Rectangle {
                    id: biosBox

                    readonly property bool missing: panel.info.biosMissing

                    objectName: "biosBox"
                    visible: missing || panel.info.biosNote.length > 0
                    width: body.width
                    height: biosText.implicitHeight + 14
                    radius: 8
                    color: missing ? Theme.warnCard : Theme.chipFill
                    border.width: 1
                    border.color: missing ? Theme.warnBorder : Theme.hairline

                    Text {
                        id: biosText
                        objectName: "biosText"
                        x: 8
                        y: 8
                        width: parent.width - 16
                        text: panel.info.biosNote.length > 0 ? panel.info.biosNote
                                                              : (biosBox.missing ? qsTr("BIOS missing") : qsTr("No BIOS required"))
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: biosBox.missing ? Theme.warnText : Theme.muted
                        font.family: Theme.uiFont
                        font.pixelSize: 11
                    }
                }

                DetailsSection {
                    objectName: "aboutSection"
                    width: body.width
                    title: qsTr("About")
                    rows: [
                        [qsTr("Released"), panel.dash(panel.info.year)],
                        [qsTr("Genre"), panel.dash(panel.info.genre)],
                        [qsTr("Developer"), panel.dash(panel.info.developer)],
                        [qsTr("Publisher"), panel.dash(panel.info.publisher)],
                        [qsTr("Franchise"), panel.dash(panel.info.franchise)],
                        [qsTr("Players"), panel.dash(panel.info.players)],
                        [qsTr("Rating"), panel.dash(panel.info.rating)],
                        [qsTr("Region"), panel.dash(panel.info.region)],
                        [qsTr("Last played"), panel.info.lastPlayedText || qsTr("Never")]
                    ]
                }

                DetailsSection {
                    objectName: "fileSection"
                    width: body.width
                    title: qsTr("File")
                    style: "file"
                    rows: [
                        [qsTr("ROM"), panel.info.fileName || "—"],
                        [qsTr("Size"), panel.info.fileSizeText || "—"],
                        [qsTr("Format"), panel.info.extension || "—"],
                        [qsTr("Core"), panel.info.coreName || "—"],
                        [qsTr("Core file"), panel.info.coreFile || "—"],
                        [qsTr("Folder"), panel.info.folder || "—"]
                    ]
                }

                DetailsSection {
                    objectName: "savesSection"
                    width: body.width
                    title: qsTr("Saves")
                    style: "line"
                    rows: [
                        [qsTr("States"), panel.info.saveCount > 0 ? qsTr("%1 file(s)").arg(panel.info.saveCount) : qsTr("None yet")],
                        [qsTr("Last save"), panel.info.lastSaveText || "—"]
                    ]
                }
            }
        }
    }
}
