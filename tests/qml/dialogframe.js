// Checks shared by the dialog tests: the frame a dialog's background draws
// (rounded corners, a 1 px border all round) must not be painted over by
// the bands the dialog lays on it.
.import "libraryview/helpers.js" as Common

// What is wrong with the frame of `dialog` in `image`, a picture of `scene`
// where the dialog stands undimmed on `sceneColour`: a corner painted over
// instead of rounded off, or the border missing beside the header, the body
// or the footer. Empty when the frame is whole.
function faults(image, scene, dialog, sceneColour) {
    const background = dialog.background
    const origin = background.mapToItem(scene, 0, 0)
    const left = Math.round(origin.x), top = Math.round(origin.y)
    const width = Math.round(background.width), height = Math.round(background.height)
    const found = []
    const corners = [[2, 2], [width - 3, 2], [2, height - 3], [width - 3, height - 3]]
    for (const [x, y] of corners) {
        if (!Common.near(image, Qt.point(left + x, top + y), sceneColour, 3))
            found.push("square corner at " + x + ", " + y)
    }
    for (const [what, y] of [["header", 30], ["body", height / 2], ["footer", height - 20]]) {
        for (const x of [0, width - 1]) {
            if (!Common.near(image, Qt.point(left + x, top + Math.round(y)), background.border.color, 12))
                found.push("no border beside the " + what + " at x " + x)
        }
    }
    return found
}
