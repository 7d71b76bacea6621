import QtQuick
import QtQuick.Controls

// The title of a section of a page.
Label {
    textFormat: Text.PlainText
    color: Theme.text
    font.family: Theme.uiFont
    font.pixelSize: 15
    font.weight: Font.DemiBold
}
