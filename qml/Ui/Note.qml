import QtQuick
import QtQuick.Controls

// A muted explanatory paragraph across its parent's width. It names no font
// family, so it keeps the window's.
Label {
    width: parent ? parent.width : implicitWidth
    wrapMode: Text.Wrap
    textFormat: Text.PlainText
    color: Theme.muted
    font.pixelSize: 12
    lineHeightMode: Text.ProportionalHeight
    lineHeight: 1.25
}
