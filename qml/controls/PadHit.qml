import QtQuick

// One bindable button of a drawn controller: its face and printed label, and a
// small pill with what the button is bound to for the device and system being
// edited. Every binding decision belongs to "controls"; this only asks and shows.
Item {
    id: hit

    property int buttonId: 0
    property string label: ""
    property color fill: "#d0d0d4"
    property color textColor: "#1c1c1e"
    property bool circle: true
    property real fontSize: 12
    property bool showCaption: true
    // Where the caption goes when the button has no room for it: "top",
    // "left", "right", or anything else for below.
    property string captionSide: "bottom"

    readonly property bool active: controls.listening && controls.listeningId === buttonId
    readonly property bool hovered: pointer.containsMouse
    readonly property bool compact: height < 26
    readonly property string bindingText: controls.captions[buttonId] ?? ""
    readonly property bool captionShown: showCaption && bindingText.length > 0
    readonly property int captionNaturalWidth: Math.ceil(captionMetrics.advanceWidth) + 8
    // The caption sits on the face while the face holds it whole and, on a
    // normal button, below the label (its pixel size, 5 px above the centre,
    // clear of the 14 px pill); otherwise it goes beside the button on
    // `captionSide`, and the label keeps the face to itself.
    readonly property bool captionOutside: captionShown
                                           && (captionNaturalWidth > width - 4
                                               || (!compact && label.length > 0 && height < fontSize + 20))

    opacity: controls.listening && !active ? 0.42 : 1

    Rectangle {
        id: face

        objectName: "face"
        anchors.fill: parent
        radius: hit.circle ? width / 2 : Math.min(10, height / 2)
        color: hit.active ? "#ffd60a" : hit.hovered ? Qt.lighter(hit.fill, 1.16) : hit.fill
        border.width: hit.active ? 2 : hit.hovered ? 1 : 0
        border.color: hit.active ? "#fff3b0" : Qt.rgba(1, 1, 1, 0.53)
        clip: true

        Rectangle {
            objectName: "highlight"
            visible: hit.circle && !hit.active
            width: face.width * 0.42
            height: face.height * 0.18
            radius: height / 2
            x: (face.width - width) / 2
            y: Math.max(2, face.height * 0.12)
            color: "#ffffff"
            opacity: 0.22
        }
    }

    Text {
        id: faceLabel

        objectName: "faceLabel"
        anchors.centerIn: parent
        anchors.verticalCenterOffset: hit.captionShown && !hit.compact && !hit.captionOutside ? -5 : 0
        visible: !(hit.compact && hit.captionShown && !hit.captionOutside)
        text: hit.label
        color: hit.active ? "#1c1c1e" : hit.textColor
        font.family: Theme.uiFont
        font.pixelSize: hit.fontSize
        font.bold: true
    }

    Rectangle {
        id: caption

        objectName: "caption"
        visible: hit.captionShown
        height: hit.compact && !hit.captionOutside ? Math.min(14, hit.height - 2) : 14
        width: hit.captionOutside ? Math.min(hit.captionNaturalWidth, 72) : Math.min(hit.captionNaturalWidth, Math.max(hit.width - 4, 22))
        radius: height / 2
        x: {
            if (hit.captionOutside && hit.captionSide === "left")
                return -width - 2
            if (hit.captionOutside && hit.captionSide === "right")
                return hit.width + 2
            return Math.round((hit.width - width) / 2)
        }
        y: {
            if (hit.captionOutside) {
                if (hit.captionSide === "top")
                    return -height - 2
                if (hit.captionSide === "left" || hit.captionSide === "right")
                    return Math.round((hit.height - height) / 2)
                return hit.height + 2
            }
            return hit.compact ? Math.round((hit.height - height) / 2) : hit.height - height - 1
        }
        color: hit.active ? "#1d1d1f" : Qt.rgba(1, 1, 1, 0.94)
        border.width: 1
        border.color: hit.active ? "#1d1d1f" : Theme.hairlineOnLight

        TextMetrics {
            id: captionMetrics

            font: captionText.font
            text: hit.bindingText
        }

        Text {
            id: captionText

            objectName: "captionText"
            anchors.centerIn: parent
            width: parent.width - 6
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: hit.bindingText
            color: hit.active ? "#ffffff" : Theme.textOnLight
            font.family: Theme.uiFont
            font.pixelSize: 9
            font.weight: Font.DemiBold
        }
    }

    MouseArea {
        id: pointer

        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: mouse => {
            if (mouse.button === Qt.RightButton)
                controls.clearButton(hit.buttonId)
            else
                controls.listen(hit.buttonId)
        }
    }
}
