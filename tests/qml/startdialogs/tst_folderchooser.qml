import QtQuick
import QtQuick.Controls
import QtTest
import Vesmira 1.0

// The folder dialog of Import ROMs and the setup wizard, driven as a user
// drives it: Open takes the folder the dialog shows when it holds no
// sub-folder to select, also one typed into the path field; where there are
// sub-folders, the selected one.
TestCase {
    id: testCase
    name: "FolderChooser"
    when: windowShown
    width: 900
    height: 700

    Component {
        id: chooserComponent
        FolderChooser {
            title: "Import ROMs"
        }
    }

    property var chooser: null

    SignalSpy {
        id: accepted
        signalName: "accepted"
    }

    // A dialog left open would stay in the window's overlay after its
    // chooser is gone.
    function cleanup() {
        if (chooser)
            chooser.close()
        tryCompare(chooser, "visible", false)
    }

    function shown(item) {
        for (let up = item; up; up = up.parent) {
            if (!up.visible)
                return false
        }
        return true
    }

    // The open dialog's own Open button, among the items of the window's
    // overlay (which keeps the items of dialogs closed before).
    function openButton() {
        const pending = [testCase.Window.window.Overlay.overlay]
        while (pending.length > 0) {
            const item = pending.shift()
            if (item.text === "Open" && item.clicked !== undefined && shown(item))
                return item
            for (let i = 0; i < item.children.length; ++i)
                pending.push(item.children[i])
        }
        return null
    }

    function typePath(url) {
        keyClick(Qt.Key_L, Qt.ControlModifier)
        for (const character of url.toString().replace("file://", ""))
            keyClick(character)
        keyClick(Qt.Key_Return)
    }

    function test_openTakesTheShownFolder_data() {
        const files = fixture.incomingFolder()
        const parent = files.toString().replace(/\/[^/]+$/, "")
        return [
            { tag: "opened on a folder of files", start: files, typed: "", chosen: files },
            { tag: "typed folder of files", start: parent, typed: files, chosen: files },
            { tag: "sub-folder selected", start: parent, typed: "", chosen: "" }
        ]
    }
    function test_openTakesTheShownFolder(data) {
        chooser = createTemporaryObject(chooserComponent, testCase,
                                              { parentWindow: testCase.Window.window, currentFolder: data.start })
        accepted.clear()
        accepted.target = chooser
        chooser.open()
        tryCompare(chooser, "visible", true)
        if (data.typed !== "") {
            typePath(data.typed)
            tryCompare(chooser, "currentFolder", data.typed)
        }
        const open = openButton()
        verify(open)
        // Where there are sub-folders, the dialog selects the first one shown.
        if (data.chosen === "")
            tryVerify(() => chooser.selectedFolder.toString().startsWith(data.start + "/"))
        tryCompare(open, "enabled", true)
        const selected = chooser.selectedFolder
        mouseClick(open)
        tryCompare(chooser, "visible", false)
        compare(accepted.count, 1)
        compare(chooser.selectedFolder, data.chosen === "" ? selected : data.chosen)
    }
}
