import QtQuick
import QtQuick.Controls
import QtTest
import Vesmira 1.0

// The splash screen over the real library controller: the first scan of the
// generated library, the wait for downloads, the settle and fade, and skips.
TestCase {
    id: testCase
    name: "SplashScreen"
    when: windowShown
    width: 900
    height: 600

    property var splash: null

    Component {
        id: splashComponent
        SplashScreen {}
    }

    SignalSpy {
        id: closedSpy
        signalName: "closed"
    }

    function child(name) {
        const found = findChild(splash, name)
        verify(found !== null, "no child " + name)
        return found
    }

    function init() {
        fixture.setCovers(false, 0, 0)
        fixture.setMetadata(false, 0, 0)
        tryCompare(library, "scanning", false, 20000)
        splash = createTemporaryObject(splashComponent, testCase)
        verify(splash)
        closedSpy.target = splash
        closedSpy.clear()
    }

    function cleanup() {
        fixture.setCovers(false, 0, 0)
        fixture.setMetadata(false, 0, 0)
    }

    // Texts and bar from the library's state, on a splash that is not open.
    function test_loadTextAndProgress_data() {
        return [
            { tag: "intro running", intro: false, covers: null, metadata: null,
              text: "Loading library…", progress: 0.08 },
            { tag: "nothing loads", intro: true, covers: null, metadata: null,
              text: "Ready", progress: 1 },
            { tag: "covers counted", intro: true, covers: [3, 10], metadata: null,
              text: "Downloading missing covers  3 / 10", progress: 0.58 },
            { tag: "covers before their total", intro: true, covers: [0, 0], metadata: null,
              text: "Loading library…", progress: 0.08 },
            { tag: "metadata counted", intro: true, covers: null, metadata: [1, 4],
              text: "Updating titles  1 / 4", progress: 0.265 },
            { tag: "covers shown before metadata", intro: true, covers: [5, 10], metadata: [1, 4],
              text: "Downloading missing covers  5 / 10", progress: 0.7 },
        ]
    }
    function test_loadTextAndProgress(data) {
        if (data.covers)
            fixture.setCovers(true, data.covers[0], data.covers[1])
        if (data.metadata)
            fixture.setMetadata(true, data.metadata[0], data.metadata[1])
        splash.introDone = data.intro
        compare(splash.loadText, data.text)
        fuzzyCompare(splash.loadProgress, data.progress, 1e-9)
    }

    function test_firstScanThenSettleAndFade() {
        // When each phase began, stamped by the splash's own signals.
        const times = {}
        splash.introDoneChanged.connect(() => times.intro = Date.now())
        splash.closingChanged.connect(() => times.closing = Date.now())
        splash.closed.connect(() => times.closed = Date.now())

        splash.open()
        // Opening starts the first scan of the run.
        verify(library.scanning)
        verify(splash.scanSeen)
        compare(splash.loadText, library.status)
        compare(splash.loadProgress, 0.18)
        compare(splash.introDone, false)

        tryCompare(splash, "introDone", true, 6000)
        tryCompare(library, "scanning", false, 20000)
        verify(library.games.count >= 3, "the scan lists the generated games")
        compare(splash.loadText, "Ready")
        compare(splash.loadProgress, 1)
        tryCompare(child("barFill"), "width", child("barTrack").width, 2000)

        closedSpy.wait(3000)
        verify(times.closing - times.intro >= 200, "settles 220 ms: " + (times.closing - times.intro))
        verify(times.closed - times.closing >= 450, "fades 480 ms: " + (times.closed - times.closing))
        compare(splash.holdCovers, false)
        compare(child("glowPulse").running, false)
    }

    function test_skipFadesAtOnce_data() {
        return [{ tag: "click" }, { tag: "escape" }]
    }
    function test_skipFadesAtOnce(data) {
        splash.open()
        tryCompare(splash, "opened", true)
        const stage = child("stage")
        if (data.tag === "click")
            mouseClick(stage)
        else
            keyClick(Qt.Key_Escape)
        compare(splash.closing, true)
        compare(splash.introDone, false)
        compare(child("intro").running, false)
        compare(child("outro").running, true)

        // A second skip during the fade changes nothing.
        mouseClick(stage)
        compare(child("outro").running, true)
        closedSpy.wait(3000)
        compare(closedSpy.count, 1)
    }

    function test_waitsForDownloadsAfterTheScan_data() {
        return [
            { tag: "covers", covers: true, text: "Downloading missing covers  3 / 10", progress: 0.58 },
            { tag: "metadata", covers: false, text: "Updating titles  1 / 4", progress: 0.265 },
        ]
    }
    function test_waitsForDownloadsAfterTheScan(data) {
        // As the library does after a scan: a download starts.
        if (data.covers)
            fixture.setCovers(true, 3, 10)
        else
            fixture.setMetadata(true, 1, 4)
        splash.open()
        tryCompare(splash, "introDone", true, 6000)
        tryCompare(library, "scanning", false, 20000)
        compare(splash.loadText, data.text)
        fuzzyCompare(splash.loadProgress, data.progress, 1e-9)
        compare(child("settle").running, false)
        compare(splash.closing, false)

        if (data.covers)
            fixture.setCovers(false, 10, 10)
        else
            fixture.setMetadata(false, 4, 4)
        verify(child("settle").running)
        closedSpy.wait(3000)
    }

    // Opened before the window has its size, the rising particles fly over
    // the stage as it is once sized: each within its band above the resting
    // line at 62 % of the stage's height.
    function test_particlesFollowTheStageSize() {
        splash.width = 300
        splash.height = 200
        splash.open()
        tryCompare(splash, "opened", true)
        const pixels = child("pixels")
        tryVerify(() => pixels.itemAt(0).opacity > 0, 3000, "particles rise")
        splash.width = 900
        splash.height = 600
        const stage = child("stage")
        compare(stage.height, 600)
        tryVerify(() => {
            let shown = 0
            for (let i = 0; i < pixels.count; ++i) {
                const pixel = pixels.itemAt(i)
                if (pixel.opacity < 0.05)
                    continue
                if (pixel.y > 0.62 * stage.height + 1 || pixel.y < 0.62 * stage.height - pixel.rise - 1)
                    return false
                ++shown
            }
            return shown >= 3
        }, 5000, "particles within their bands on the sized stage")
        splash.skip()
        closedSpy.wait(3000)
    }

    function test_downloadStartingWhileSettlingDoesNotHold() {
        const settle = child("settle")
        const startDownload = function () {
            if (settle.running)
                fixture.setCovers(true, 0, 10)
        }
        settle.runningChanged.connect(startDownload)
        splash.open()
        closedSpy.wait(8000)
        settle.runningChanged.disconnect(startDownload)
        // The download goes on behind the window.
        compare(library.fetchingCovers, true)
    }
}
