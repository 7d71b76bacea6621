import QtQuick

// The small pictogram of a system or pseudo-system in front of a row's label.
// Drawn from rounded rectangles in one colour, with marks in a theme colour
// over some bodies. Sizes are fixed logical pixels: a larger box only moves
// the centre.
Item {
    id: glyph

    property string systemId: "all"
    property color fill: "#3a3a3c"
    readonly property string kind: kindOf(systemId)

    // The shapes are drawn opaque; each drawing carries the fill's alpha.
    readonly property color solid: Qt.rgba(fill.r, fill.g, fill.b, 1)

    function kindOf(id) {
        switch (id) {
        case "favorites":
            return "star"
        case "recent":
            return "clock"
        case "all":
            return "grid"
        case "nes":
            return "nes"
        case "snes":
            return "snes"
        case "gb":
        case "gba":
            return "gb"
        case "genesis":
        case "sms":
        case "gg":
        case "sega32x":
        case "segacd":
            return "genesis"
        case "n64":
            return "n64"
        case "psx":
        case "psp":
            return "ps"
        case "nds":
        case "gc":
            return "handheld"
        default:
            return "pad"
        }
    }

    width: 18
    height: 18

    // Only the drawing of its own kind is made: the side bar shows a glyph
    // per system, and each of them holding every drawing made the list slow
    // to build. The loader sizes each drawing's outer item to the glyph box;
    // the drawing inside keeps its own size and place.
    Loader {
        anchors.fill: parent
        sourceComponent: {
            switch (glyph.kind) {
            case "grid":
                return gridDrawing
            case "star":
                return starDrawing
            case "clock":
                return clockDrawing
            case "nes":
                return nesDrawing
            case "snes":
                return snesDrawing
            case "gb":
                return gbDrawing
            case "genesis":
                return genesisDrawing
            case "n64":
                return n64Drawing
            case "ps":
                return psDrawing
            case "handheld":
                return handheldDrawing
            default:
                return padDrawing
            }
        }
    }

    // Four tiles.
    Component {
        id: gridDrawing

        Item {
            Item {
                objectName: "grid"
                width: 14
                height: 14
                anchors.centerIn: parent

                GlyphDrawing {
                    anchors.fill: parent
                    opacity: glyph.fill.a

                    Repeater {
                        model: 4
                        Rectangle {
                            required property int index
                            x: (index % 2) * 8
                            y: Math.floor(index / 2) * 8
                            width: 6
                            height: 6
                            radius: 1
                            color: glyph.solid
                        }
                    }
                }
            }
        }
    }

    // A heart: a square turned on its corner with two round lobes on its
    // upper edges.
    Component {
        id: starDrawing

        Item {
            Item {
                objectName: "star"
                width: 14
                height: 14
                anchors.centerIn: parent

                GlyphDrawing {
                    anchors.fill: parent
                    opacity: glyph.fill.a

                    Rectangle {
                        x: 3.5
                        y: 4
                        width: 7
                        height: 7
                        rotation: 45
                        antialiasing: true
                        color: glyph.solid
                    }
                    Rectangle {
                        x: 1.025
                        y: 1.525
                        width: 7
                        height: 7
                        radius: 3.5
                        color: glyph.solid
                    }
                    Rectangle {
                        x: 5.975
                        y: 1.525
                        width: 7
                        height: 7
                        radius: 3.5
                        color: glyph.solid
                    }
                }
            }
        }
    }

    // A clock face; its hands are placed from the glyph box's corner, so they
    // stay put while the ring follows the centre.
    Component {
        id: clockDrawing

        Item {
            GlyphDrawing {
                objectName: "clock"
                anchors.fill: parent
                opacity: glyph.fill.a

                Rectangle {
                    width: 14
                    height: 14
                    radius: 7
                    anchors.centerIn: parent
                    color: "transparent"
                    border.width: 1.5
                    border.color: glyph.solid
                }
                Rectangle {
                    x: 8
                    y: 4
                    width: 1.5
                    height: 5
                    color: glyph.solid
                }
                Rectangle {
                    x: 8
                    y: 8
                    width: 4
                    height: 1.5
                    color: glyph.solid
                }
            }
        }
    }

    // A flat console with a slot and two buttons.
    Component {
        id: nesDrawing

        Item {
            Item {
                objectName: "nes"
                width: 16
                height: 10
                anchors.centerIn: parent

                Rectangle {
                    anchors.fill: parent
                    radius: 1
                    color: glyph.fill
                }
                GlyphMark {
                    x: 2
                    y: 3
                    width: 4
                    height: 4
                    radius: 0.5
                    color: Theme.sidebar
                    opacity: 0.55
                }
                GlyphMark {
                    x: 10
                    y: 4
                    width: 2
                    height: 2
                    radius: 1
                    color: Theme.window
                    opacity: 0.5
                }
                GlyphMark {
                    x: 13
                    y: 4
                    width: 2
                    height: 2
                    radius: 1
                    color: Theme.window
                    opacity: 0.5
                }
            }
        }
    }

    // A pill-shaped pad with a cross and two buttons.
    Component {
        id: snesDrawing

        Item {
            Item {
                objectName: "snes"
                width: 16
                height: 9
                anchors.centerIn: parent

                Rectangle {
                    anchors.fill: parent
                    radius: 4.5
                    color: glyph.fill
                }
                GlyphMark {
                    x: 3
                    y: 3
                    width: 3
                    height: 3
                    radius: 0.5
                    color: Theme.window
                    opacity: 0.4
                }
                GlyphMark {
                    x: 10
                    y: 2
                    width: 2
                    height: 2
                    radius: 1
                    color: Theme.window
                    opacity: 0.55
                }
                GlyphMark {
                    x: 12.5
                    y: 4.5
                    width: 2
                    height: 2
                    radius: 1
                    color: Theme.window
                    opacity: 0.55
                }
            }
        }
    }

    // An upright handheld with its screen and a button.
    Component {
        id: gbDrawing

        Item {
            Item {
                objectName: "gb"
                width: 11
                height: 16
                anchors.centerIn: parent

                Rectangle {
                    anchors.fill: parent
                    radius: 2
                    color: glyph.fill
                }
                GlyphMark {
                    x: 2
                    y: 2
                    width: 7
                    height: 6
                    radius: 1
                    color: Theme.window
                    opacity: 0.4
                }
                GlyphMark {
                    x: 6
                    y: 10
                    width: 3
                    height: 3
                    radius: 1.5
                    color: Theme.window
                    opacity: 0.45
                }
            }
        }
    }

    // An oval pad with a round cross and three buttons; the third button
    // reaches one pixel past the body and is left unclipped.
    Component {
        id: genesisDrawing

        Item {
            Item {
                objectName: "genesis"
                width: 16
                height: 10
                anchors.centerIn: parent

                Rectangle {
                    anchors.fill: parent
                    radius: 5
                    color: glyph.fill
                }
                GlyphMark {
                    x: 3
                    y: 3
                    width: 4
                    height: 4
                    radius: 2
                    color: Theme.window
                    opacity: 0.35
                }
                Repeater {
                    model: 3
                    GlyphMark {
                        required property int index
                        x: 9 + index * 3
                        y: 3
                        width: 2
                        height: 4
                        radius: 1
                        color: Theme.window
                        opacity: 0.5
                    }
                }
            }
        }
    }

    // The three prongs of a trident pad.
    Component {
        id: n64Drawing

        Item {
            Item {
                objectName: "n64"
                width: 16
                height: 16
                anchors.centerIn: parent

                GlyphDrawing {
                    anchors.fill: parent
                    opacity: glyph.fill.a

                    Rectangle {
                        x: 5.5
                        y: 1
                        width: 5
                        height: 8
                        radius: 2
                        color: glyph.solid
                    }
                    Rectangle {
                        x: 1
                        y: 8
                        width: 6
                        height: 7
                        radius: 2
                        color: glyph.solid
                    }
                    Rectangle {
                        x: 9
                        y: 8
                        width: 6
                        height: 7
                        radius: 2
                        color: glyph.solid
                    }
                }
            }
        }
    }

    // A rounded block with a triangle and a circle cut into it.
    Component {
        id: psDrawing

        Item {
            Item {
                objectName: "ps"
                width: 16
                height: 12
                anchors.centerIn: parent

                Rectangle {
                    anchors.fill: parent
                    radius: 3
                    color: glyph.fill
                }
                // The two outline marks fade together, so their strokes do not
                // darken where they cross.
                Item {
                    width: 11.5
                    height: 5
                    anchors.centerIn: parent
                    opacity: 0.7
                    layer.enabled: true
                    layer.smooth: true

                    Item {
                        width: 5
                        height: 5

                        Repeater {
                            // Bottom, left and right edge: centre and angle of each stroke.
                            model: [{
                                    "cx": 2.5,
                                    "cy": 4.33 + 0.33 - 0.5,
                                    "angle": 0
                                }, {
                                    "cx": 1.25,
                                    "cy": 2.165 + 0.33,
                                    "angle": -60
                                }, {
                                    "cx": 3.75,
                                    "cy": 2.165 + 0.33,
                                    "angle": 60
                                }]
                            Rectangle {
                                required property var modelData
                                x: modelData.cx - width / 2
                                y: modelData.cy - height / 2
                                width: 5
                                height: 1
                                rotation: modelData.angle
                                antialiasing: true
                                color: Theme.window
                            }
                        }
                    }
                    Rectangle {
                        x: 6.5
                        width: 5
                        height: 5
                        radius: 2.5
                        color: "transparent"
                        border.width: 1
                        border.color: Theme.window
                    }
                }
            }
        }
    }

    // Two screens, one above the other.
    Component {
        id: handheldDrawing

        Item {
            Item {
                objectName: "handheld"
                width: 12
                height: 15
                anchors.centerIn: parent

                GlyphDrawing {
                    anchors.fill: parent
                    opacity: glyph.fill.a

                    Rectangle {
                        width: 12
                        height: 7
                        radius: 1
                        color: glyph.solid
                    }
                    Rectangle {
                        y: 8
                        width: 12
                        height: 7
                        radius: 1
                        color: glyph.solid
                    }
                }
            }
        }
    }

    // A generic oval pad with a cross and a button.
    Component {
        id: padDrawing

        Item {
            Item {
                objectName: "pad"
                width: 16
                height: 10
                anchors.centerIn: parent

                Rectangle {
                    anchors.fill: parent
                    radius: 5
                    color: glyph.fill
                }
                GlyphMark {
                    x: 3
                    y: 3
                    width: 4
                    height: 4
                    radius: 0.5
                    color: Theme.window
                    opacity: 0.4
                }
                GlyphMark {
                    x: 10
                    y: 3
                    width: 3
                    height: 3
                    radius: 1.5
                    color: Theme.window
                    opacity: 0.5
                }
            }
        }
    }
}
