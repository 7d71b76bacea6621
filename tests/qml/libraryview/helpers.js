// Lookups shared by the library view's tests.

// The first item in the tree under `item` with that object name.
function findChild(item, name) {
    if (!item)
        return null
    if (item.objectName === name)
        return item
    for (let i = 0; i < item.children.length; ++i) {
        const found = findChild(item.children[i], name)
        if (found)
            return found
    }
    return null
}

// The delegate of a grid or list view that shows the game with this title.
function delegateOf(view, title) {
    for (let i = 0; i < view.count; ++i) {
        const item = view.itemAtIndex(i)
        if (item && item.title === title)
            return item
    }
    return null
}

// Whether a sampled pixel lies within `tolerance` of a colour on each channel.
function near(image, point, colour, tolerance) {
    const c = Qt.color(colour)
    return Math.abs(image.red(point.x, point.y) - Math.round(c.r * 255)) <= tolerance
            && Math.abs(image.green(point.x, point.y) - Math.round(c.g * 255)) <= tolerance
            && Math.abs(image.blue(point.x, point.y) - Math.round(c.b * 255)) <= tolerance
}

// Puts the library view back into its start state.
function resetView() {
    library.currentSystem = "all"
    library.search = ""
    library.viewMode = "grid"
    library.sortMode = "title"
    library.coverSize = 0.5
    library.clearSelection()
    for (let row = 0; row < library.games.count; ++row) {
        const game = library.games.gameAt(row)
        if (game.favorite)
            library.toggleFavorite(game.path)
    }
}
