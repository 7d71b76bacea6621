import QtQuick
import QtQuick.Controls

// One game of the grid: cover (or a placeholder with the title's initial),
// title and, in the views that mix systems, the system's name. Hovering shows
// a veil with a play button and the favourite heart. Every action is a call
// on the library controller by the game's path.
Item {
    id: card

    required property string title
    required property string path
    required property string systemName
    required property string coreId
    required property string coverPath
    required property bool favorite
    required property bool biosMissing

    readonly property bool showSystem: library.currentSystem === "all" || library.currentSystem === "recent"
                                       || library.currentSystem === "favorites"
    readonly property bool hovered: hover.hovered
    // The first character as the eye takes it: half of a flag or of an emoji
    // draws as another sign or a replacement sign.
    readonly property string initial: library.titleInitial(title)

    width: 168
    height: 268
    scale: hovered ? 1.035 : 1
    z: hovered ? 2 : 0

    Behavior on scale {
        NumberAnimation {
            duration: 140
            easing.type: Easing.OutCubic
        }
    }

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }

    TapHandler {
        acceptedButtons: Qt.LeftButton
        onTapped: {
            if (library.selectedPath === card.path)
                library.clearSelection()
            else
                library.selectGame(card.path)
        }
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: eventPoint => menu.popup(card, eventPoint.position.x, eventPoint.position.y)
    }

    GameMenuLoader {
        id: menu
        path: card.path
        coreId: card.coreId
        favorite: card.favorite
    }

    Column {
        anchors.fill: parent
        spacing: 9

        Item {
            id: coverArea

            width: card.width
            height: Math.max(120, card.height - 44)

            Rectangle {
                objectName: "shadowFar"
                anchors.horizontalCenter: parent.horizontalCenter
                y: 14
                width: cover.width - 4
                height: cover.height - 2
                radius: 8
                color: card.hovered ? "#3a000000" : "#22000000"
            }

            Rectangle {
                objectName: "shadowNear"
                anchors.horizontalCenter: parent.horizontalCenter
                y: 8
                width: cover.width
                height: cover.height
                radius: 7
                color: card.hovered ? "#28000000" : "#14000000"
            }

            Rectangle {
                id: cover

                objectName: "cover"
                anchors.horizontalCenter: parent.horizontalCenter
                y: 2
                width: card.width - 10
                height: coverArea.height - 10
                radius: 6
                color: Theme.cardBg
                clip: true
                // Through a smooth layer while scaled up under the pointer;
                // at rest, thousands of cards would each hold a texture.
                layer.enabled: card.hovered
                layer.smooth: true

                Rectangle {
                    objectName: "placeholder"
                    anchors.fill: parent
                    visible: coverImage.status !== Image.Ready
                    gradient: Gradient {
                        GradientStop {
                            position: 0
                            color: Theme.dark ? "#3a3a3c" : "#ececf1"
                        }
                        GradientStop {
                            position: 1
                            color: Theme.dark ? "#2c2c2e" : "#d8d8de"
                        }
                    }

                    Column {
                        anchors.centerIn: parent
                        spacing: 6

                        Text {
                            objectName: "initial"
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: card.initial
                            textFormat: Text.PlainText
                            color: Theme.faint
                            font.family: Theme.uiFont
                            font.weight: Font.Light
                            font.pixelSize: Math.floor(Math.max(22, 0.16 * cover.height))
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: qsTr("No cover yet")
                            color: Theme.faint
                            font.family: Theme.uiFont
                            font.pixelSize: 11
                        }
                    }
                }

                // Decoded off the GUI thread for the largest card, not at the
                // file's own size, and shared through the image cache.
                Image {
                    id: coverImage

                    objectName: "coverImage"
                    anchors.fill: parent
                    source: card.coverPath
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    cache: true
                    smooth: true
                    sourceSize: Qt.size(320, 448)
                }

                Rectangle {
                    objectName: "veil"
                    anchors.fill: parent
                    visible: card.hovered
                    color: "#55000000"

                    Rectangle {
                        anchors.centerIn: parent
                        width: 44
                        height: 44
                        radius: 22
                        color: playMouse.containsMouse ? "#f2f2f2" : "#ffffff"

                        Text {
                            anchors.centerIn: parent
                            leftPadding: 3
                            text: "▶"
                            color: "#1d1d1f"
                            font.pixelSize: 16
                        }

                        MouseArea {
                            id: playMouse
                            objectName: "playMouse"
                            anchors.fill: parent
                            acceptedButtons: Qt.LeftButton
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: library.launchGame(card.path, card.coreId)
                        }
                    }
                }

                Rectangle {
                    objectName: "biosBadge"
                    visible: card.biosMissing
                    anchors.left: parent.left
                    anchors.bottom: parent.bottom
                    anchors.margins: 6
                    height: 18
                    width: biosText.implicitWidth + 10
                    radius: 4
                    color: "#c0392b"

                    Text {
                        id: biosText
                        anchors.centerIn: parent
                        text: qsTr("BIOS")
                        color: "#ffffff"
                        font.pixelSize: 9
                        font.weight: Font.DemiBold
                    }
                }

                Row {
                    objectName: "favoriteButton"
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 6
                    spacing: 4
                    z: 2
                    visible: card.hovered || card.favorite

                    Rectangle {
                        width: 22
                        height: 22
                        radius: 11
                        color: heartMouse.containsMouse ? "#f2f2f2" : "#ffffff"

                        Text {
                            objectName: "heart"
                            anchors.centerIn: parent
                            text: "♥"
                            color: card.favorite ? "#ff4d6d" : "#1d1d1f"
                            font.pixelSize: 12
                        }

                        MouseArea {
                            id: heartMouse
                            objectName: "heartMouse"
                            anchors.fill: parent
                            anchors.margins: -4
                            acceptedButtons: Qt.LeftButton
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: library.toggleFavorite(card.path)
                        }
                    }
                }
            }
        }

        Text {
            objectName: "titleLine"
            anchors.horizontalCenter: parent.horizontalCenter
            width: card.width - 10
            text: card.title
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Theme.text
            font.family: Theme.uiFont
            font.pixelSize: 12
        }

        Text {
            objectName: "systemLine"
            visible: card.showSystem
            anchors.horizontalCenter: parent.horizontalCenter
            width: card.width - 10
            text: card.systemName
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Theme.muted
            font.family: Theme.uiFont
            font.pixelSize: 11
        }
    }
}
