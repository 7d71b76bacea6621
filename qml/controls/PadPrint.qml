import QtQuick

// A name printed on a controller's plastic: bold, in the default font.
Text {
    objectName: "padPrint"
    font.bold: true
}
