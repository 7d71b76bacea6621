// Lookups shared by the controls dialog's tests; the generic ones (finding
// an item by name, comparing a sampled pixel) are the library view tests'.
.import "../libraryview/helpers.js" as Common

var findChild = Common.findChild
var near = Common.near

// Every pad hit area under `item`, in tree order.
function hitsUnder(item, found) {
    found = found || []
    if (!item)
        return found
    if (item.buttonId !== undefined && item.captionSide !== undefined)
        found.push(item)
    for (let i = 0; i < item.children.length; ++i)
        hitsUnder(item.children[i], found)
    return found
}

// The hit area with this binding id under `item`, or null.
function hitOf(item, id) {
    const hits = hitsUnder(item)
    for (let i = 0; i < hits.length; ++i) {
        if (hits[i].buttonId === id)
            return hits[i]
    }
    return null
}

// Sorted binding ids of the hit areas under `item`.
function idsUnder(item) {
    return hitsUnder(item).map(hit => hit.buttonId).sort((a, b) => a - b)
}

// The binding store back at its start: nothing stored, nothing listened for,
// keyboard, the given system.
function resetStore(systemId) {
    controls.cancelListen()
    fixture.clearBindings()
    controls.device = "keyboard"
    // The store only announces what it writes itself: pass through another
    // system so that every caption and chip reads the emptied store again.
    controls.systemId = ""
    controls.systemId = systemId || "nes"
}
