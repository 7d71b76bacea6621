import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The frame of the large dialogs: header, optional pill tabs, body, footer.
// The owning dialog provides the popup, its background and its border; the
// bands draw no fill of their own, so that background's rounded corners and
// border show all round.
Item {
    id: shell

    property string title: ""
    property string subtitle: ""
    property bool showClose: false
    property var tabs: []
    // Bound by the owner to the page it shows; a tab click only reports the
    // tab, the owner's binding moves the highlight.
    property int currentIndex: 0
    property alias body: bodySlot.children
    property alias footer: footerRow.children
    signal closeClicked
    signal tabActivated(int index)

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            id: header
            objectName: "header"
            Layout.fillWidth: true
            Layout.preferredHeight: 72
            color: "transparent"

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 22
                anchors.rightMargin: 20
                spacing: 16

                // As wide as the header leaves, never wider: a subtitle that
                // names a folder can be longer than any dialog.
                ColumnLayout {
                    Layout.alignment: Qt.AlignVCenter
                    Layout.fillWidth: true
                    spacing: 2

                    Label {
                        id: titleLabel
                        objectName: "titleLabel"
                        Layout.fillWidth: true
                        text: shell.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.text
                        font.family: Theme.uiFont
                        font.pixelSize: 22
                        font.weight: Font.DemiBold
                    }

                    Label {
                        id: subtitleLabel
                        objectName: "subtitleLabel"
                        Layout.fillWidth: true
                        visible: shell.subtitle.length > 0
                        text: shell.subtitle
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.muted
                        font.pixelSize: 12
                    }
                }

                Text {
                    id: closeCross
                    objectName: "closeCross"
                    Layout.alignment: Qt.AlignVCenter
                    visible: shell.showClose
                    text: "\u2715"
                    color: Theme.muted
                    font.pixelSize: 16

                    MouseArea {
                        anchors.fill: parent
                        anchors.margins: -8
                        cursorShape: Qt.PointingHandCursor
                        onClicked: shell.closeClicked()
                    }
                }
            }

            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: Theme.hairline
            }
        }

        PillTabBar {
            id: tabBar
            objectName: "tabBar"
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            visible: !!shell.tabs && shell.tabs.length > 0
            model: shell.tabs
            currentIndex: shell.currentIndex
            onActivated: index => shell.tabActivated(index)
        }

        Item {
            id: bodySlot
            objectName: "bodySlot"
            Layout.fillWidth: true
            Layout.fillHeight: true
        }

        Rectangle {
            id: footerBand
            objectName: "footerBand"
            Layout.fillWidth: true
            Layout.preferredHeight: 60
            color: "transparent"

            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                height: 1
                color: Theme.hairline
            }

            Row {
                id: footerRow
                objectName: "footerRow"
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
            }
        }
    }
}
