import QtQuick
import QtQuick.Controls
import QtTest
import Vesmira 1.0

// The folder chooser of Import ROMs, the setup wizard and the cores folder,
// driven as a user drives it: Open takes the folder shown, also one typed
// into the path field or entered by a double click, unless the user selected
// one of its sub-folders. A ROM folder split by system (tree/alpha_gb,
// tree/beta_nes) is imported whole, not by its first sub-folder.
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

    function cleanup() {
        fixture.obeyFilePermissions(false)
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

    // The first shown item in the window's overlay that passes `test`.
    function find(test) {
        const pending = [testCase.Window.window.Overlay.overlay]
        while (pending.length > 0) {
            const item = pending.shift()
            if (test(item) && shown(item))
                return item
            for (let i = 0; i < item.children.length; ++i)
                pending.push(item.children[i])
        }
        return null
    }

    function button(text) {
        return find(item => item.text === text && item.clicked !== undefined)
    }

    function row(name) {
        let found = null
        tryVerify(() => (found = find(item => item.objectName === "folderRow" && item.fileName === name)) !== null,
                  5000, "no row " + name)
        return found
    }

    // Text as the user types it, without Return when `enter` is false: the
    // path is then left in the field.
    function typeText(text, enter = true) {
        keyClick(Qt.Key_L, Qt.ControlModifier)
        for (const character of text)
            keyClick(character)
        if (enter)
            keyClick(Qt.Key_Return)
    }

    function typePath(url, enter = true) {
        typeText(decodeURIComponent(url.toString().replace("file://", "")), enter)
    }

    function test_openTakesTheShownFolderUnlessTheUserSelectedOne_data() {
        const files = fixture.incomingFolder()
        const parent = files.toString().replace(/\/[^/]+$/, "")
        const tree = fixture.folderTree()
        const odd = fixture.oddFolder()
        // The tree's path as typed from the root: "tmp/…/tree".
        const fromRoot = decodeURIComponent(tree.toString().replace("file:///", ""))
        return [
            // A typed path is cleaned before it is listed and named.
            { tag: "typed relative to the root", start: "file:///", act: "type text", typed: fromRoot,
              chosen: tree, listed: "alpha_gb" },
            { tag: "typed relative to the root, then Open", start: "file:///", act: "type text only",
              typed: fromRoot, chosen: tree },
            { tag: "typed with doubled slashes and dots", start: parent, act: "type text",
              typed: ".//tree/./alpha_gb/../beta_nes//", chosen: tree + "/beta_nes" },
            { tag: "typed up past the root", start: tree, act: "type text", typed: "/../../" + fromRoot,
              chosen: tree, listed: "beta_nes" },
            { tag: "opened on a folder of files", start: files, act: "", chosen: files },
            { tag: "typed folder of files", start: parent, act: "type", chosen: files },
            // The path in the field is the folder shown, Return or not.
            { tag: "typed, then Open", start: tree, act: "type only", chosen: tree + "/beta_nes" },
            { tag: "selected, then typed", start: tree, act: "select then type", chosen: files },
            { tag: "typed, then a sub-folder entered", start: tree, act: "type then enter alpha_gb",
              chosen: tree + "/alpha_gb" },
            { tag: "typed, then a sub-folder selected", start: tree, act: "type then click beta_nes",
              chosen: tree + "/beta_nes" },
            { tag: "folder of sub-folders, none selected", start: tree, act: "", chosen: tree },
            { tag: "sub-folder selected by a click", start: tree, act: "click beta_nes", chosen: tree + "/beta_nes" },
            { tag: "a second click clears the selection", start: tree, act: "click twice beta_nes", chosen: tree },
            { tag: "sub-folder selected by a key", start: tree, act: "key", chosen: tree + "/alpha_gb" },
            { tag: "sub-folder entered by a double click", start: tree, act: "enter alpha_gb", chosen: tree + "/alpha_gb" },
            { tag: "typed folder with odd characters", start: parent, act: "type", chosen: odd },
            { tag: "folder with odd characters entered", start: parent, act: "enter odd 100% #1? \u00dc", chosen: odd },
            { tag: "selected, then up to the parent", start: tree, act: "select then up", chosen: parent }
        ]
    }
    function test_openTakesTheShownFolderUnlessTheUserSelectedOne(data) {
        chooser = createTemporaryObject(chooserComponent, testCase, { currentFolder: data.start })
        accepted.clear()
        accepted.target = chooser
        chooser.open()
        tryCompare(chooser, "opened", true)
        if (data.act === "") {
            // A listing that arrives later selects nothing by itself.
            if (data.start.toString() === fixture.folderTree().toString())
                row("beta_nes")
        } else if (data.act === "type") {
            typePath(data.chosen)
            tryCompare(chooser, "currentFolder", data.chosen)
        } else if (data.act === "type only") {
            typePath(data.chosen, false)
        } else if (data.act === "type text") {
            typeText(data.typed)
            tryCompare(chooser, "currentFolder", data.chosen)
            // What the folder holds is listed, not an empty list.
            if (data.listed)
                row(data.listed)
        } else if (data.act === "type text only") {
            typeText(data.typed, false)
        } else if (data.act.startsWith("type then click ")) {
            typePath(fixture.incomingFolder(), false)
            mouseClick(row(data.act.substring(16)))
            // Whatever was last done is what the row, the path and Open say.
            verify(row(data.act.substring(16)).selected)
        } else if (data.act.startsWith("type then enter ")) {
            typePath(fixture.folderTree() + "/no such folder", false)
            mouseDoubleClickSequence(row(data.act.substring(16)))
            tryCompare(chooser, "currentFolder", data.chosen)
        } else if (data.act === "select then type") {
            mouseClick(row("alpha_gb"))
            typePath(data.chosen, false)
            verify(!row("alpha_gb").selected)
        } else if (data.act.startsWith("click twice ")) {
            // Two clicks, not a double click: the test clock sets them apart.
            const target = row(data.act.substring(12))
            mouseClick(target)
            mouseClick(target)
        } else if (data.act.startsWith("click ")) {
            mouseClick(row(data.act.substring(6)))
        } else if (data.act === "key") {
            row("alpha_gb")
            keyClick(Qt.Key_Down)
        } else if (data.act.startsWith("enter ")) {
            mouseDoubleClickSequence(row(data.act.substring(6)))
            tryCompare(chooser, "currentFolder", data.chosen)
        } else if (data.act === "select then up") {
            mouseClick(row("alpha_gb"))
            mouseClick(button("Up"))
            tryCompare(chooser, "currentFolder", data.chosen)
        }
        // The subtitle names what Open is about to take.
        const chosenName = decodeURIComponent(data.chosen.toString().replace(/^.*\//, ""))
        const subtitle = findChild(chooser.contentItem, "subtitleLabel").text
        verify(subtitle.endsWith("\u201c" + chosenName + "\u201d"), subtitle)
        const open = button("Open")
        verify(open)
        tryCompare(open, "enabled", true)
        mouseClick(open)
        tryCompare(chooser, "visible", false)
        compare(accepted.count, 1)
        compare(chooser.selectedFolder.toString(), data.chosen.toString())
        // The path reads as the file manager writes it, not as a URL.
        compare(findChild(chooser.contentItem, "pathField").text,
                decodeURIComponent(chooser.currentFolder.toString().replace("file://", "")))
    }

    // Every sub-folder is listed, by name; hidden ones and files are not.
    // A path that names no folder says so and cannot be opened.
    function test_listsSubFoldersAndRefusesAMissingPath() {
        chooser = createTemporaryObject(chooserComponent, testCase, { currentFolder: fixture.folderTree() })
        chooser.open()
        tryCompare(chooser, "opened", true)
        const list = findChild(chooser.contentItem, "folderList")
        tryCompare(list, "count", 2)
        // The rows follow the count at the next polish.
        tryVerify(() => list.itemAtIndex(1) !== null)
        compare([list.itemAtIndex(0).fileName, list.itemAtIndex(1).fileName], ["alpha_gb", "beta_nes"])
        // Open with the path still in the field shows what it names and
        // stays open: there is nothing there to take.
        accepted.clear()
        accepted.target = chooser
        typePath(fixture.folderTree() + "/no such folder", false)
        mouseClick(button("Open"))
        const note = findChild(chooser.contentItem, "listNote")
        tryCompare(note, "visible", true)
        compare(note.text, "There is no folder at this path.")
        compare(chooser.opened, true)
        compare(accepted.count, 0)
        compare(button("Open").enabled, false)
        mouseClick(button("Up"))
        tryCompare(chooser, "currentFolder", fixture.folderTree())
        tryCompare(list, "count", 2)
        compare(note.visible, false)
    }

    // A folder that cannot be read says so, and Open takes it neither shown
    // nor selected, nor typed into the field.
    function test_unreadableFolderSaysSoAndIsNotTaken_data() {
        const locked = fixture.lockedFolder()
        return [
            { tag: "shown", start: locked, act: "" },
            { tag: "selected", start: locked.toString().replace(/\/[^/]+$/, ""), act: "click locked" },
            { tag: "typed", start: fixture.folderTree(), act: "type" }
        ]
    }
    function test_unreadableFolderSaysSoAndIsNotTaken(data) {
        fixture.obeyFilePermissions(true)
        chooser = createTemporaryObject(chooserComponent, testCase, { currentFolder: data.start })
        accepted.clear()
        accepted.target = chooser
        chooser.open()
        tryCompare(chooser, "opened", true)
        if (data.act === "click locked")
            mouseClick(row("locked"))
        else if (data.act === "type")
            typePath(fixture.lockedFolder(), false)
        const note = findChild(chooser.contentItem, "listNote")
        if (data.act === "")
            tryCompare(note, "visible", true)
        const noted = data.act === "" ? note.text : ""
        const open = button("Open")
        mouseClick(open)
        const subtitle = findChild(chooser.contentItem, "subtitleLabel")
        const seen = [accepted.count, chooser.opened, open.enabled, subtitle.text,
                      data.act === "click locked" ? "" : note.visible && note.text, noted]
        fixture.obeyFilePermissions(false)
        const unreadable = "This folder cannot be read (Permission denied)."
        compare(seen, [0, true, false, "Open needs a folder that can be read",
                       data.act === "click locked" ? "" : unreadable, data.act === "" ? unreadable : ""])
    }

    // A folder that another program locks or removes while it is shown says
    // so, and Open does not take it: at once when the listing follows the
    // change, else when Open is pressed.
    function test_folderChangedWhileShownSaysSo_data() {
        const unreadable = { note: "This folder cannot be read (Permission denied).",
                             subtitle: "Open needs a folder that can be read" }
        const missing = { note: "There is no folder at this path.", subtitle: "Open needs a folder that exists" }
        return [
            { tag: "locked, with a sub-folder", filled: true, how: "lock", press: false, told: unreadable },
            { tag: "locked, empty", filled: false, how: "lock", press: true, told: unreadable },
            { tag: "removed, with a sub-folder", filled: true, how: "remove", press: false, told: missing },
            { tag: "removed, empty", filled: false, how: "remove", press: true, told: missing }
        ]
    }
    function test_folderChangedWhileShownSaysSo(data) {
        const folder = fixture.freshFolder(data.filled)
        fixture.obeyFilePermissions(true)
        chooser = createTemporaryObject(chooserComponent, testCase, { currentFolder: folder })
        accepted.clear()
        accepted.target = chooser
        chooser.open()
        tryCompare(chooser, "opened", true)
        const list = findChild(chooser.contentItem, "folderList")
        tryCompare(list, "count", data.filled ? 1 : 0)
        const open = button("Open")
        compare(open.enabled, true)
        verify(fixture.changeFolder(folder, data.how))
        if (data.press)
            mouseClick(open)
        const note = findChild(chooser.contentItem, "listNote")
        tryCompare(note, "text", data.told.note)
        compare(note.visible, true)
        compare(open.enabled, false)
        compare(findChild(chooser.contentItem, "subtitleLabel").text, data.told.subtitle)
        compare(accepted.count, 0)
        compare(chooser.opened, true)
    }

    // However long a folder's name, and however many lines it holds, what
    // Open takes is said on one line inside the dialog's header, and the
    // folder's row shows the name on one line: line breaks as a mark.
    function test_oddNameStaysInItsPlace_data() {
        return [
            { tag: "long", folder: fixture.longFolder(), shown: "L".repeat(250) },
            { tag: "in lines", folder: fixture.linedFolder(),
              shown: "first\u21b5second\u21b5third\u21b5fourth\u21b5fifth" }
        ]
    }
    function test_oddNameStaysInItsPlace(data) {
        const path = decodeURIComponent(data.folder.toString())
        const name = path.substring(path.lastIndexOf("/") + 1)
        chooser = createTemporaryObject(chooserComponent, testCase,
                                        { currentFolder: data.folder.toString().replace(/\/[^/]+$/, "") })
        chooser.open()
        tryCompare(chooser, "opened", true)
        const named = row(name)
        mouseClick(named)
        const subtitle = findChild(chooser.contentItem, "subtitleLabel")
        compare(subtitle.text, "Open takes the selected folder \u201c" + data.shown + "\u201d")
        // The header is laid out again for the new subtitle.
        waitForRendering(chooser.contentItem)
        const header = findChild(chooser.contentItem, "header")
        // As drawn: a label squeezed by its layout still draws all it holds.
        const box = subtitle.mapToItem(header, 0, 0, subtitle.contentWidth, subtitle.contentHeight)
        verify(box.x + box.width <= header.width - 20, "the subtitle ends at " + (box.x + box.width) + " of " + header.width)
        verify(box.y >= 0 && box.y + box.height <= header.height,
               "the subtitle runs from " + box.y + " to " + (box.y + box.height) + " of " + header.height)
        const label = findChild(named, "folderName")
        compare(label.text, data.shown)
        verify(label.contentHeight <= named.height, "the name is " + label.contentHeight + " high in a row of " + named.height)
    }
}
