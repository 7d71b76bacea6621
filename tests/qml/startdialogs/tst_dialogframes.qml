import QtQuick
import QtQuick.Controls
import QtTest
import Vesmira 1.0
import "../dialogframe.js" as Frame

// Every dialog with the kit's frame, photographed over a plain window in
// both themes: its rounded corners and its border all round stay visible.
Rectangle {
    id: scene
    width: 1000
    height: 760
    color: "#ff00ff"

    Component {
        id: aboutComponent
        AboutDialog {}
    }
    Component {
        id: updateComponent
        UpdateDialog {}
    }
    Component {
        id: wizardComponent
        SetupWizard {}
    }
    Component {
        id: settingsComponent
        SettingsDialog {}
    }

    TestCase {
        name: "DialogFrames"
        when: windowShown

        function cleanup() {
            Theme.mode = "light"
        }

        function test_frame_data() {
            const rows = []
            for (const mode of ["light", "dark"]) {
                rows.push({ tag: "about " + mode, component: aboutComponent, mode: mode })
                rows.push({ tag: "update " + mode, component: updateComponent, mode: mode })
                rows.push({ tag: "setup wizard " + mode, component: wizardComponent, mode: mode })
                rows.push({ tag: "settings " + mode, component: settingsComponent, mode: mode })
            }
            return rows
        }

        function test_frame(data) {
            Theme.mode = data.mode
            const dialog = createTemporaryObject(data.component, scene)
            verify(dialog)
            // No dimming: the corners show the window itself.
            dialog.dim = false
            dialog.open()
            tryCompare(dialog, "opened", true)
            waitForRendering(scene)
            const image = grabImage(scene)
            image.save(fixture.artefactDir + "/frame-" + data.tag.replace(/ /g, "-") + ".png")
            compare(Frame.faults(image, scene, dialog, scene.color), [])
            dialog.close()
            tryCompare(dialog, "visible", false)
        }
    }
}
