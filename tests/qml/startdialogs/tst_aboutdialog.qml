import QtQuick
import QtQuick.Controls
import QtTest
import Vesmira 1.0

// The about dialog over the real library controller's facts.
TestCase {
    id: testCase
    name: "AboutDialog"
    when: windowShown
    width: 900
    height: 800

    property var dialog: null

    readonly property var rows: [["qtRow", "qtVersion"], ["sdlRow", "sdlVersion"], ["coresRow", "coresDir"],
        ["dataRow", "userDataDir"], ["romsRow", "romsDir"]]

    Component {
        id: aboutComponent
        AboutDialog {}
    }

    function value(rowName) {
        const row = findChild(dialog, rowName)
        verify(row !== null, "no row " + rowName)
        return findChild(row, "value")
    }

    function openDialog() {
        dialog.open()
        tryCompare(dialog, "opened", true)
    }

    function init() {
        dialog = createTemporaryObject(aboutComponent, testCase)
        verify(dialog)
    }

    function test_showsTheFactsReadAtEachOpening() {
        const oldCores = library.coresDir
        openDialog()
        const info = library.aboutInfo()
        compare(findChild(dialog, "versionLine").text, "Version 0.1.2")
        for (const [rowName, key] of rows)
            compare(value(rowName).text, String(info[key]), rowName)
        verify(info.sdlVersion.length > 0)

        // A cores folder changed meanwhile shows at the next opening.
        const otherCores = library.userFolder("saves")
        library.coresDir = otherCores
        dialog.close()
        tryCompare(dialog, "visible", false)
        openDialog()
        compare(value("coresRow").text, library.aboutInfo().coresDir)
        verify(value("coresRow").text.indexOf("saves") >= 0, value("coresRow").text)
        library.coresDir = oldCores
    }

    function test_missingFactsShowDefaults() {
        // Before the first opening nothing is known.
        compare(findChild(dialog, "versionLine").text, "Version 0.1.0")
        for (const [rowName] of rows)
            compare(value(rowName).text, "", rowName)
        dialog.info = { appVersion: "", qtVersion: "6.4.2" }
        compare(findChild(dialog, "versionLine").text, "Version 0.1.0")
        compare(value("qtRow").text, "6.4.2")
        compare(value("romsRow").text, "")
    }

    function test_longPathWrapsInsideTheDialog() {
        openDialog()
        dialog.info = { userDataDir: "/home/someone/" + "a-very-long-folder-name".repeat(12) }
        const data = value("dataRow")
        compare(dialog.width, 460)
        verify(data.lineCount > 1, "lines: " + data.lineCount)
        verify(data.width <= dialog.availableWidth)
        verify(data.contentWidth <= dialog.availableWidth)
    }

    // Where an item's bottom edge and the footer's top edge lie in the window.
    function bottomOf(item) {
        return item.mapToItem(null, 0, item.height).y
    }

    // Every row stands above the footer: the dialog grows with its rows, and
    // within a low window the body scrolls instead.
    function test_rowsStayAboveTheFooter_data() {
        return [
            { tag: "short paths", height: 800, path: "/home/someone/data" },
            { tag: "long path", height: 800, path: "/home/someone/" + "a-very-long-folder-name".repeat(12) },
            { tag: "long path in a low window", height: 560,
              path: "/home/someone/" + "a-very-long-folder-name".repeat(12) },
        ]
    }
    function test_rowsStayAboveTheFooter(data) {
        testCase.height = data.height
        tryCompare(dialog.overlayItem, "height", data.height)
        openDialog()
        const info = library.aboutInfo()
        info.userDataDir = data.path
        dialog.info = info
        // The body, when it scrolls, is scrolled to its end.
        const body = findChild(dialog, "aboutBody")
        tryVerify(() => !isPolishScheduled(dialog.contentItem))
        verify(dialog.height <= data.height - 36, "dialog " + dialog.height + " high")
        const footerTop = dialog.footer.mapToItem(null, 0, 0).y
        if (body && body.contentHeight > body.height)
            body.contentY = body.contentHeight - body.height
        const rows = findChild(dialog, "romsRow")
        verify(bottomOf(rows) <= footerTop, "last row ends at " + bottomOf(rows) + ", footer at " + footerTop)
        testCase.height = 800
    }

    function test_closes_data() {
        return [{ tag: "Close button" }, { tag: "Escape" }, { tag: "press outside" }]
    }
    function test_closes(data) {
        openDialog()
        if (data.tag === "Close button")
            mouseClick(findChild(dialog, "closeButton"))
        else if (data.tag === "Escape")
            keyClick(Qt.Key_Escape)
        else
            mouseClick(testCase, 4, 4)
        tryCompare(dialog, "visible", false)
    }
}
