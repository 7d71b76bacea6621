import QtQuick
import QtQuick.Controls

// The separator line between groups of an AppMenu.
MenuSeparator {
    leftPadding: 12
    rightPadding: 12
    topPadding: 6
    bottomPadding: 6

    contentItem: Rectangle {
        implicitWidth: 220
        implicitHeight: 1
        color: Theme.hairline
    }
}
