import QtQuick
import QtQuick.Controls

// The menu of one game, shared by the grid's cards and the list's rows.
AppMenu {
    id: menu

    property string path
    property string coreId
    property bool favorite

    Action {
        text: qsTr("Play")
        onTriggered: library.launchGame(menu.path, menu.coreId)
    }
    Action {
        text: menu.favorite ? qsTr("Remove Favorite") : qsTr("Favorite")
        onTriggered: library.toggleFavorite(menu.path)
    }
    Action {
        text: qsTr("Download Cover")
        onTriggered: library.fetchCover(menu.path)
    }
    Action {
        text: qsTr("Show in File Manager")
        onTriggered: library.revealGame(menu.path)
    }
    AppMenuSeparator {}
    Action {
        text: qsTr("Remove from Library")
        onTriggered: library.removeGame(menu.path)
    }
}
