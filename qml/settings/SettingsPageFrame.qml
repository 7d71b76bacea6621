import QtQuick
import QtQuick.Controls

// The scrolling frame of a settings page: one column, 20 px from the sides
// and 16 px from the top, that scrolls when the dialog is shorter than it.
Flickable {
    id: frame

    default property alias content: column.data
    property alias spacing: column.spacing

    clip: true
    contentWidth: width
    contentHeight: column.implicitHeight + 32
    boundsBehavior: Flickable.StopAtBounds

    ScrollBar.vertical: AppScrollBar {}

    Column {
        id: column
        x: 20
        y: 16
        width: frame.width - 40
    }
}
