import QtQuick

// The panel behind one row of a list; owners may bind color and border.color
// otherwise (a missing BIOS file uses the warning roles).
Rectangle {
    property bool ok: false

    radius: 8
    border.width: 1
    color: ok ? Theme.okCard : Theme.content
    border.color: ok ? Theme.okBorder : Theme.hairline
}
