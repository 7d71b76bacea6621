import QtQuick

// The controller of the system being edited, drawn with one bindable hit area
// on each button. Only the chosen drawing exists; the loader keeps it while
// the style stays the same, so switching between systems that share a
// controller does not rebuild it.
Item {
    id: pad

    property string styleName: controls.padStyle

    // Exact, case-sensitive names; anything unknown gets the 16-bit pad.
    function drawingFor(name) {
        switch (name) {
        case "nes":
            return nesPad
        case "gb":
            return gbPad
        case "genesis":
            return genesisPad
        case "gba":
            return gbaPad
        case "n64":
            return n64Pad
        case "psx":
            return psxPad
        case "sms":
            return smsPad
        case "gg":
            return ggPad
        case "lynx":
            return lynxPad
        case "ngp":
            return ngpPad
        case "pce":
            return pcePad
        case "atari":
            return atariPad
        case "stick":
            return stickPad
        case "nds":
            return ndsPad
        case "psp":
            return pspPad
        case "gc":
            return gcPad
        case "vb":
            return vbPad
        case "wswan":
            return wswanPad
        default:
            return snesPad
        }
    }

    width: 720
    height: 340

    Loader {
        id: drawing

        objectName: "drawing"
        anchors.fill: parent
        sourceComponent: pad.drawingFor(pad.styleName)
    }

    Component {
        id: snesPad

        PadDrawingSnes {
            objectName: "snesPad"
        }
    }

    Component {
        id: nesPad

        PadDrawingNes {
            objectName: "nesPad"
        }
    }

    Component {
        id: gbPad

        PadDrawingGb {
            objectName: "gbPad"
        }
    }

    Component {
        id: genesisPad

        PadDrawingGenesis {
            objectName: "genesisPad"
        }
    }

    Component {
        id: gbaPad

        PadDrawingGba {
            objectName: "gbaPad"
        }
    }

    Component {
        id: n64Pad

        PadDrawingN64 {
            objectName: "n64Pad"
        }
    }

    Component {
        id: psxPad

        PadDrawingPsx {
            objectName: "psxPad"
        }
    }

    Component {
        id: smsPad

        PadDrawingSms {
            objectName: "smsPad"
        }
    }

    Component {
        id: ggPad

        PadDrawingGg {
            objectName: "ggPad"
        }
    }

    Component {
        id: lynxPad

        PadDrawingLynx {
            objectName: "lynxPad"
        }
    }

    Component {
        id: ngpPad

        PadDrawingNgp {
            objectName: "ngpPad"
        }
    }

    Component {
        id: pcePad

        PadDrawingPce {
            objectName: "pcePad"
        }
    }

    Component {
        id: atariPad

        PadDrawingAtari {
            objectName: "atariPad"
        }
    }

    Component {
        id: stickPad

        PadDrawingStick {
            objectName: "stickPad"
        }
    }

    Component {
        id: ndsPad

        PadDrawingNds {
            objectName: "ndsPad"
        }
    }

    Component {
        id: pspPad

        PadDrawingPsp {
            objectName: "pspPad"
        }
    }

    Component {
        id: gcPad

        PadDrawingGc {
            objectName: "gcPad"
        }
    }

    Component {
        id: vbPad

        PadDrawingVb {
            objectName: "vbPad"
        }
    }

    Component {
        id: wswanPad

        PadDrawingWswan {
            objectName: "wswanPad"
        }
    }
}
