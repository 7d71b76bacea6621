import QtQuick
import QtQuick.Dialogs

// A folder dialog whose Open takes the folder it shows when no sub-folder is
// selected in it. Qt's own dialog (used where the desktop offers none) opens
// only a selected sub-folder: a folder that holds only files, or one typed
// into its path field, could not be chosen. It clears the selection each time
// it enters a folder and selects the first sub-folder once the listing has
// one, which then wins as before.
FolderDialog {
    id: chooser

    function takeShownFolder() {
        if (visible && selectedFolder.toString() === "" && currentFolder.toString() !== "")
            selectedFolder = currentFolder
    }

    onVisibleChanged: takeShownFolder()
    onCurrentFolderChanged: takeShownFolder()
    onSelectedFolderChanged: takeShownFolder()
}
