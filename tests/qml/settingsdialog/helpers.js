// Lookups and clicks shared by the settings dialog's tests.

// The first object under `item` (visual children and resources) with that object name.
function findChild(item, name) {
    if (!item)
        return null
    if (item.objectName === name)
        return item
    const lists = [item.children, item.resources]
    for (const list of lists) {
        if (!list)
            continue
        for (let i = 0; i < list.length; ++i) {
            const found = findChild(list[i], name)
            if (found)
                return found
        }
    }
    return null
}

// Scrolls a settings page so that `item` lies inside its view.
function reveal(page, item) {
    const y = item.mapToItem(page.contentItem, 0, 0).y
    page.contentY = Math.max(0, Math.min(y - 20, page.contentHeight - page.height))
}

// The check box of a Toggle: the part a user clicks.
function boxOf(toggle) {
    return findChild(toggle, "box")
}
