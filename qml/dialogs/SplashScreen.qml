import QtQuick
import QtQuick.Controls

// Covers the whole window, menus and status bar included, while the first
// scan of the run lists the library and the downloads that follow it run.
// It starts that scan itself when it opens and fades out once nothing loads
// any more, or at once when the user clicks or presses Escape.
Popup {
    id: splash
    objectName: "splash"

    readonly property color brand: Theme.accent
    readonly property color brandHi: Qt.lighter(Theme.accent, 1.35)
    property bool closing: false
    property bool introDone: false
    // The library has been seen scanning, or the load guard has expired.
    property bool scanSeen: false
    // Cleared when the fade starts: a cover download that begins late goes
    // on behind the main window instead of holding the splash.
    property bool holdCovers: true
    readonly property bool loading: loadingNow()
    readonly property string loadText: {
        if (library.scanning)
            return library.status.length > 0 ? library.status : qsTr("Scanning library…")
        if (library.fetchingCovers && library.coverTotal > 0)
            return qsTr("Downloading missing covers  %1 / %2").arg(library.coverDone).arg(library.coverTotal)
        if (library.fetchingMetadata && library.metadataTotal > 0)
            return qsTr("Updating titles  %1 / %2").arg(library.metadataDone).arg(library.metadataTotal)
        if (introDone && !loading)
            return qsTr("Ready")
        return qsTr("Loading library…")
    }
    // Scanning fills the bar to 18 %, metadata from 22 % to 40 %, covers
    // from 40 % to 100 %.
    readonly property real loadProgress: {
        if (library.fetchingCovers && library.coverTotal > 0)
            return 0.40 + 0.60 * library.coverDone / library.coverTotal
        if (library.fetchingMetadata && library.metadataTotal > 0)
            return 0.22 + 0.18 * library.metadataDone / library.metadataTotal
        if (library.scanning)
            return 0.18
        if (introDone && !loading)
            return 1
        return 0.08
    }

    // Read from the library itself: a handler of the library's signals may
    // run before the binding of `loading` has seen the change.
    function loadingNow() {
        return library.scanning || library.fetchingMetadata || (holdCovers && library.fetchingCovers)
    }

    // Called whenever something may have finished. Never stops `settle`:
    // once it runs, the fade follows even when loading starts again.
    function tryFinish() {
        if (closing || !introDone)
            return
        if (loadingNow())
            return
        if (!scanSeen && loadGuard.running)
            return
        if (!settle.running)
            settle.start()
    }

    function startOutro() {
        if (closing)
            return
        closing = true
        holdCovers = false
        settle.stop()
        loadGuard.stop()
        outro.start()
    }

    // A skip during the intro leaves its elements where they are and fades
    // the whole stage out.
    function skip() {
        if (closing || !opened)
            return
        intro.stop()
        glowPulse.stop()
        settle.stop()
        loadGuard.stop()
        startOutro()
    }

    // Every opening plays the intro from its first frame.
    function resetStage() {
        stage.opacity = 1
        glow.opacity = 0
        glow.scale = 0.6
        mark.opacity = 0
        mark.scale = 0.72
        wordmark.opacity = 0
        word1.opacity = 0
        word2.opacity = 0
        word3.opacity = 0
        rule.width = 0
        skipHint.opacity = 0
    }

    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    dim: false
    padding: 0
    closePolicy: Popup.NoAutoClose
    focus: true
    background: null

    onOpened: {
        closing = false
        introDone = false
        scanSeen = false
        holdCovers = true
        resetStage()
        stage.forceActiveFocus()
        intro.start()
        // The first full scan of the run; it marks the library as scanning
        // at once, so scanSeen is normally set right away.
        library.rescan()
        loadGuard.start()
    }

    onClosed: {
        holdCovers = false
        intro.stop()
        glowPulse.stop()
        outro.stop()
        settle.stop()
        loadGuard.stop()
    }

    Connections {
        target: library
        enabled: splash.visible
        function onScanningChanged() {
            if (library.scanning)
                splash.scanSeen = true
            splash.tryFinish()
        }
        function onMetadataProgressChanged() {
            splash.tryFinish()
        }
        function onCoverProgressChanged() {
            splash.tryFinish()
        }
        function onStatusChanged() {
            splash.tryFinish()
        }
    }

    Timer {
        id: settle
        objectName: "settle"
        interval: 220
        onTriggered: splash.startOutro()
    }

    // Lets the splash finish even when no scan was ever seen starting.
    Timer {
        id: loadGuard
        objectName: "loadGuard"
        interval: 2000
        onTriggered: {
            splash.scanSeen = true
            splash.tryFinish()
        }
    }

    contentItem: Rectangle {
        id: stage
        objectName: "stage"

        color: "#070807"
        clip: true
        focus: true

        Keys.onEscapePressed: splash.skip()

        Rectangle {
            id: glow
            objectName: "glow"
            width: 340
            height: 340
            radius: 170
            x: (stage.width - width) / 2
            y: stage.height / 2 - 36 - height / 2
            color: splash.brand
            opacity: 0
            scale: 0.6
        }

        Repeater {
            id: pixels
            objectName: "pixels"
            model: 20

            delegate: Rectangle {
                id: pixel

                required property int index
                readonly property real restY: 0.62 * stage.height
                readonly property real rise: 160 + 28 * (index % 7)
                // How far along its rise the particle is, 0 to 1. The loop
                // animates this, not y: a looping animation reads its ends
                // once, and the splash opens before the window has its size,
                // so the position stays a binding that follows the stage.
                property real lifted: 0

                width: 3 + 2 * (index % 4)
                height: width
                radius: 1
                color: index % 3 === 0 ? splash.brandHi : splash.brand
                x: stage.width / 2 + (index - 9.5) * 22 - width / 2
                y: restY - rise * lifted
                opacity: 0

                SequentialAnimation {
                    running: splash.visible
                    loops: Animation.Infinite

                    PauseAnimation {
                        duration: (90 * pixel.index) % 700
                    }
                    ParallelAnimation {
                        NumberAnimation {
                            target: pixel
                            property: "lifted"
                            from: 0
                            to: 1
                            duration: 1600 + 180 * (pixel.index % 5)
                            easing.type: Easing.OutCubic
                        }
                        SequentialAnimation {
                            NumberAnimation {
                                target: pixel
                                property: "opacity"
                                from: 0
                                to: 0.75
                                duration: 220
                            }
                            PauseAnimation {
                                duration: 700
                            }
                            NumberAnimation {
                                target: pixel
                                property: "opacity"
                                to: 0
                                duration: 650
                            }
                        }
                    }
                    ScriptAction {
                        script: pixel.lifted = 0
                    }
                }
            }
        }

        Image {
            id: mark
            objectName: "mark"
            width: Math.min(240, 0.32 * stage.width)
            height: width * (implicitWidth > 0 ? implicitHeight / implicitWidth : 1)
            x: (stage.width - width) / 2
            y: stage.height / 2 - 48 - height / 2
            source: library.brandIcon
            sourceSize.width: 480
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
            opacity: 0
            scale: 0.72
        }

        Column {
            id: titles
            objectName: "titles"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: mark.bottom
            anchors.topMargin: 8
            spacing: 10

            Text {
                id: wordmark
                objectName: "wordmark"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "VESMIRA"
                color: "#f4f4f5"
                font.family: Theme.uiFont
                font.pixelSize: 34
                font.weight: Font.DemiBold
                font.letterSpacing: 10
                opacity: 0
            }

            Row {
                id: tagline
                objectName: "tagline"
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 10

                Text {
                    id: word1
                    text: qsTr("SCAN")
                    color: "#e8e8ea"
                    font.family: Theme.uiFont
                    font.pixelSize: 12
                    font.letterSpacing: 3
                    opacity: 0
                }
                Text {
                    id: word2
                    text: qsTr("PLAY")
                    color: splash.brandHi
                    font.family: Theme.uiFont
                    font.pixelSize: 12
                    font.letterSpacing: 3
                    font.weight: Font.DemiBold
                    opacity: 0
                }
                Text {
                    id: word3
                    text: qsTr("REPEAT")
                    color: "#e8e8ea"
                    font.family: Theme.uiFont
                    font.pixelSize: 12
                    font.letterSpacing: 3
                    opacity: 0
                }
            }

            Rectangle {
                id: rule
                objectName: "rule"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 0
                height: 2
                radius: 1
                color: splash.brand
                opacity: 0.9
            }
        }

        Canvas {
            id: scanlines
            objectName: "scanlines"
            anchors.fill: parent
            opacity: 0.05
            onWidthChanged: requestPaint()
            onHeightChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                ctx.clearRect(0, 0, width, height)
                ctx.fillStyle = "#ffffff"
                for (let y = 0; y < height; y += 3)
                    ctx.fillRect(0, y, width, 1)
            }
        }

        Text {
            id: loadLabel
            objectName: "loadLabel"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 48
            width: Math.min(420, stage.width - 48)
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideMiddle
            textFormat: Text.PlainText
            text: splash.loadText
            color: "#a1a1a6"
            font.family: Theme.uiFont
            font.pixelSize: 12
            opacity: skipHint.opacity
        }

        Rectangle {
            id: barTrack
            objectName: "barTrack"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 36
            width: 220
            height: 3
            radius: 2
            color: "#1c1c1e"
            opacity: skipHint.opacity

            Rectangle {
                id: barFill
                objectName: "barFill"
                height: parent.height
                radius: 2
                color: splash.brand
                width: barTrack.width * Math.min(1, Math.max(0.04, splash.loadProgress))
                Behavior on width {
                    NumberAnimation {
                        duration: 220
                        easing.type: Easing.OutCubic
                    }
                }
            }
        }

        Text {
            id: skipHint
            objectName: "skipHint"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 14
            text: qsTr("Click or Esc to skip")
            color: "#3a3a3c"
            font.family: Theme.uiFont
            font.pixelSize: 10
            opacity: 0
        }

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: splash.skip()
        }
    }

    SequentialAnimation {
        id: intro
        objectName: "intro"

        ParallelAnimation {
            NumberAnimation {
                target: glow
                property: "opacity"
                to: 0.2
                duration: 700
                easing.type: Easing.OutCubic
            }
            NumberAnimation {
                target: glow
                property: "scale"
                to: 1.0
                duration: 900
                easing.type: Easing.OutCubic
            }
            NumberAnimation {
                target: mark
                property: "opacity"
                to: 1
                duration: 520
            }
            NumberAnimation {
                target: mark
                property: "scale"
                to: 1
                duration: 780
                easing.type: Easing.OutBack
                easing.overshoot: 1.4
            }
        }
        NumberAnimation {
            target: wordmark
            property: "opacity"
            to: 1
            duration: 380
        }
        ParallelAnimation {
            NumberAnimation {
                target: word1
                property: "opacity"
                to: 1
                duration: 220
            }
            NumberAnimation {
                target: rule
                property: "width"
                to: 168
                duration: 520
                easing.type: Easing.OutCubic
            }
        }
        NumberAnimation {
            target: word2
            property: "opacity"
            to: 1
            duration: 220
        }
        NumberAnimation {
            target: word3
            property: "opacity"
            to: 1
            duration: 220
        }
        NumberAnimation {
            target: skipHint
            property: "opacity"
            to: 1
            duration: 280
        }
        ScriptAction {
            script: {
                glowPulse.start()
                splash.introDone = true
                splash.tryFinish()
            }
        }
    }

    SequentialAnimation {
        id: glowPulse
        objectName: "glowPulse"
        loops: Animation.Infinite

        NumberAnimation {
            target: glow
            property: "opacity"
            to: 0.32
            duration: 900
            easing.type: Easing.InOutSine
        }
        NumberAnimation {
            target: glow
            property: "opacity"
            to: 0.14
            duration: 900
            easing.type: Easing.InOutSine
        }
    }

    NumberAnimation {
        id: outro
        objectName: "outro"
        target: stage
        property: "opacity"
        to: 0
        duration: 480
        easing.type: Easing.InCubic
        onFinished: splash.close()
    }
}
