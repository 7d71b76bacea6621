import QtQuick
import QtQuick.Controls

// The middle of the library window: the current view's games as a grid of
// cover cards or as a list, under a header with the title, the number of
// games and the sort, favourite, cover-size and view-mode controls. Filtering
// and sorting happen in the library's list model; this only presents it.
Item {
    id: root

    readonly property int count: library.games.count
    readonly property bool listMode: library.viewMode === "list"

    component ViewModeButton: Item {
        id: modeButton

        property string mode
        property string tooltip
        readonly property bool active: library.viewMode === mode
        readonly property color ink: active ? (Theme.dark ? "#f5f5f7" : "#1d1d1f") : (Theme.dark ? "#8e8e93" : "#6e6e73")

        width: 35
        height: 28

        Rectangle {
            anchors.fill: parent
            anchors.margins: 3
            radius: 5
            color: modeButton.active ? Theme.searchBg : (modeMouse.containsMouse ? Theme.hoverFill : "transparent")
        }

        // Four tiles for the grid, three bars for the list.
        Item {
            anchors.centerIn: parent
            width: 14
            height: 14

            Repeater {
                model: modeButton.mode === "grid" ? 4 : 0
                Rectangle {
                    required property int index
                    x: (index % 2) * 8
                    y: Math.floor(index / 2) * 8
                    width: 6
                    height: 6
                    color: modeButton.ink
                }
            }
            Repeater {
                model: modeButton.mode === "grid" ? 0 : 3
                Rectangle {
                    required property int index
                    y: 1 + index * 5
                    width: 14
                    height: 2
                    color: modeButton.ink
                }
            }
        }

        MouseArea {
            id: modeMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: library.viewMode = modeButton.mode
        }

        ToolTip.visible: modeMouse.containsMouse
        ToolTip.delay: 500
        ToolTip.text: tooltip
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.content
    }

    Item {
        id: header

        objectName: "header"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: 18
        anchors.leftMargin: 32
        anchors.rightMargin: 32
        height: 56
        visible: root.count > 0 || library.currentSystem !== "all" || library.search.length > 0

        // Ends 16 px before the controls: a long title is cut, never drawn
        // under them on a narrow window.
        Column {
            anchors.left: parent.left
            anchors.right: headerControls.left
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2

            Text {
                objectName: "viewTitle"
                width: parent.width
                text: library.currentSystemName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.text
                font.family: Theme.uiFont
                font.pixelSize: 26
                font.weight: Font.DemiBold
                font.letterSpacing: -0.6
            }
            Text {
                objectName: "gameCount"
                width: parent.width
                elide: Text.ElideRight
                text: root.count === 1 ? qsTr("%1 Game").arg(root.count) : qsTr("%1 Games").arg(root.count)
                color: Theme.muted
                font.family: Theme.uiFont
                font.pixelSize: 13
            }
        }

        Row {
            id: headerControls
            objectName: "headerControls"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4

                Repeater {
                    model: [{
                            "id": "title",
                            "label": qsTr("A–Z")
                        }, {
                            "id": "recent",
                            "label": qsTr("Recent")
                        }]

                    Rectangle {
                        id: sortButton

                        required property var modelData
                        readonly property bool active: library.sortMode === modelData.id

                        objectName: "sort_" + modelData.id
                        width: sortLabel.implicitWidth + 14
                        height: 28
                        radius: 7
                        color: active ? Theme.accent : Theme.cardBg
                        border.width: active ? 0 : 1
                        border.color: Theme.hairline

                        Text {
                            id: sortLabel
                            anchors.centerIn: parent
                            text: sortButton.modelData.label
                            color: sortButton.active ? Theme.selectedText : Theme.text
                            font.family: Theme.uiFont
                            font.pixelSize: 11
                        }

                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: library.sortMode = sortButton.modelData.id
                        }
                    }
                }

                Rectangle {
                    id: heartButton

                    readonly property bool hasSelection: library.selectedPath.length > 0
                    readonly property bool on: library.selectedGame.favorite
                    readonly property string tip: !hasSelection ? qsTr("Select a game, then click the heart to favorite it")
                                                                : (on ? qsTr("Remove from favorites") : qsTr("Add to favorites"))

                    objectName: "heartButton"
                    width: 28
                    height: 28
                    radius: 7
                    opacity: hasSelection ? 1 : 0.4
                    color: on ? Theme.accent : Theme.cardBg
                    border.width: on ? 0 : 1
                    border.color: Theme.hairline

                    Text {
                        anchors.centerIn: parent
                        text: "♥"
                        color: heartButton.on ? Theme.selectedText : Theme.text
                        font.pixelSize: 13
                    }

                    MouseArea {
                        id: heartArea
                        objectName: "heartArea"
                        anchors.fill: parent
                        hoverEnabled: true
                        acceptedButtons: heartButton.hasSelection ? Qt.LeftButton : Qt.NoButton
                        cursorShape: heartButton.hasSelection ? Qt.PointingHandCursor : Qt.ArrowCursor
                        onClicked: library.toggleFavorite(library.selectedPath)
                    }

                    ToolTip.visible: heartArea.containsMouse
                    ToolTip.text: tip
                }
            }

            Slider {
                id: sizeSlider

                objectName: "sizeSlider"
                anchors.verticalCenter: parent.verticalCenter
                visible: !root.listMode
                width: 112
                height: 28
                from: 0
                to: 1
                value: library.coverSize
                onMoved: library.coverSize = value

                ToolTip.visible: hovered
                ToolTip.text: qsTr("Cover size")

                background: Rectangle {
                    x: sizeSlider.leftPadding
                    y: sizeSlider.topPadding + sizeSlider.availableHeight / 2 - 2
                    implicitWidth: 112
                    implicitHeight: 4
                    width: sizeSlider.availableWidth
                    height: 4
                    radius: 2
                    color: Theme.hairline

                    Rectangle {
                        width: sizeSlider.visualPosition * parent.width
                        height: parent.height
                        radius: 2
                        color: Theme.accent
                    }
                }

                handle: Rectangle {
                    x: sizeSlider.leftPadding + sizeSlider.visualPosition * (sizeSlider.availableWidth - 14)
                    y: sizeSlider.topPadding + sizeSlider.availableHeight / 2 - 7
                    width: 14
                    height: 14
                    radius: 7
                    color: Theme.searchBg
                    border.width: 2
                    border.color: Theme.accent
                }
            }

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 72
                height: 30
                radius: 8
                color: Theme.cardBg
                border.width: 1
                border.color: Theme.hairline

                Row {
                    anchors.centerIn: parent

                    ViewModeButton {
                        objectName: "gridModeButton"
                        mode: "grid"
                        tooltip: qsTr("Grid")
                    }
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 1
                        height: 18
                        color: Theme.hairline
                    }
                    ViewModeButton {
                        objectName: "listModeButton"
                        mode: "list"
                        tooltip: qsTr("List")
                    }
                }
            }
        }
    }

    Text {
        objectName: "emptyText"
        anchors.centerIn: parent
        width: 360
        visible: root.count === 0
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        color: Theme.muted
        font.family: Theme.uiFont
        font.pixelSize: 15
        text: {
            if (library.search.length > 0)
                return qsTr("No games match your search.")
            if (library.currentSystem === "favorites")
                return qsTr("No favorites yet.")
            if (library.currentSystem === "recent")
                return qsTr("No recently played games.")
            if (library.currentSystem === "all")
                return qsTr("Import ROMs from the File menu, or drop them here.") + "\n"
                        + qsTr("Games are copied into your Vesmira library.")
            return qsTr("No games in this system.")
        }
    }

    GridView {
        id: grid

        // Whole pixels; JavaScript rounds halves upwards.
        readonly property int cardW: Math.round(118 + 82 * library.coverSize)
        readonly property int cardH: Math.round(196 + 134 * library.coverSize)

        objectName: "grid"
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        anchors.leftMargin: 22
        anchors.rightMargin: 6
        visible: root.count > 0 && !root.listMode
        // The hidden view keeps no delegates: the two views would otherwise
        // both rebuild on every filter and load every cover twice.
        model: visible ? library.games : null
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        cacheBuffer: 800
        cellWidth: cardW + 18
        cellHeight: cardH + 16

        delegate: GameCard {
            width: grid.cardW
            height: grid.cardH
        }

        ScrollBar.vertical: AppScrollBar {}
    }

    ListView {
        id: list

        objectName: "list"
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: 20
        anchors.bottomMargin: 20
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        visible: root.count > 0 && root.listMode
        model: visible ? library.games : null
        clip: true
        spacing: 2

        delegate: GameListRow {
            width: list.width
        }

        ScrollBar.vertical: AppScrollBar {}
    }

    // A new filter shows its games from the first row, also when a longer
    // search only drops rows and the views keep their items.
    Connections {
        target: library

        function onFilterChanged() {
            grid.positionViewAtBeginning()
            list.positionViewAtBeginning()
        }
    }
}
