import QtQuick
import QtQuick.Controls

// The thin scroll bar of every list and scrolling area: the handle shows at
// once when scrolling starts and fades out shortly after it stops; content
// that fits its view never shows it.
ScrollBar {
    id: bar

    policy: ScrollBar.AsNeeded

    contentItem: Rectangle {
        id: handle

        implicitWidth: bar.interactive ? 6 : 2
        implicitHeight: bar.interactive ? 6 : 2
        radius: width / 2
        color: Theme.scrollHandle
        opacity: 0

        states: State {
            name: "active"
            when: bar.policy === ScrollBar.AlwaysOn || (bar.active && bar.size < 1.0)
            PropertyChanges {
                target: handle
                opacity: 1
            }
        }

        transitions: Transition {
            from: "active"
            SequentialAnimation {
                PauseAnimation {
                    duration: 450
                }
                NumberAnimation {
                    target: handle
                    property: "opacity"
                    to: 0
                    duration: 200
                }
            }
        }
    }
}
