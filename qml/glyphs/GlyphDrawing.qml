import QtQuick

// The shapes of one console glyph, drawn opaque in the glyph's colour. The
// user sets the fill's alpha as this item's opacity: through a layer, which is
// made only while the fill is translucent, overlapping shapes then fade as one
// instead of darkening where they meet.
Item {
    layer.enabled: opacity < 1
    layer.smooth: true
}
