import QtQuick

// A mark laid over a glyph's body in a theme colour at partial opacity, so
// that it reads as a cut-out of the body.
Rectangle {
    antialiasing: true
}
