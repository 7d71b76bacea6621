import QtQuick
import QtQuick.Controls

// The title band of the small dialogs, as the style draws it but without a
// fill of its own: a square fill would cover the dialog's rounded corners
// and its border; the dialog's background shows through instead.
Label {
    elide: Label.ElideRight
    color: Theme.text
    font.bold: true
    padding: 12
    visible: text.length > 0
}
