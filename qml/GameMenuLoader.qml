import QtQuick

// The menu of one game, made on first use: a grid or list of thousands of
// games scrolls through many cards and rows and opens the menu of few.
Loader {
    id: loader
    objectName: "gameMenu"

    property string path
    property string coreId
    property bool favorite

    // Opens the menu at (x, y) of `owner`.
    function popup(owner, x, y) {
        active = true
        item.popup(owner, x, y)
    }

    active: false
    sourceComponent: GameMenu {
        path: loader.path
        coreId: loader.coreId
        favorite: loader.favorite
    }
}
