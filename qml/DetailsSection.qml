import QtQuick
import QtQuick.Controls

// A headed group of label and value rows of the details pane. Values come
// from outside (titles, metadata, file names) and are shown as plain text.
//   style "words": values wrap at word boundaries;
//   style "file":  values wrap anywhere within three lines; a longer one is
//                  shortened in its middle, so the file name at the end of a
//                  path stays visible, and shows whole in a tool tip;
//   style "line":  values stay on one line.
Column {
    id: section

    property string title
    // [label, value] pairs.
    property var rows: []
    property string style: "words"

    spacing: 8

    Text {
        text: section.title
        color: Theme.faint
        font.pixelSize: 11
        font.weight: Font.DemiBold
        font.letterSpacing: 0.5
        font.capitalization: Font.AllUppercase
    }

    Repeater {
        model: section.rows

        Row {
            id: row

            required property var modelData
            readonly property string value: String(modelData[1])

            width: section.width
            spacing: 8

            Text {
                width: 92
                text: row.modelData[0]
                color: Theme.faint
                font.family: Theme.uiFont
                font.pixelSize: 12
            }

            Text {
                id: valueText

                readonly property bool shortened: section.style === "file" && (fitted.elidedText !== row.value || truncated)
                readonly property bool tipShown: shortened && valueHover.hovered

                objectName: "value_" + row.modelData[0]
                width: section.width - 100
                text: section.style === "file" ? fitted.elidedText : row.value
                textFormat: Text.PlainText
                wrapMode: section.style === "words" ? Text.WordWrap : (section.style === "file" ? Text.WrapAnywhere : Text.NoWrap)
                maximumLineCount: section.style === "file" ? 3 : 2147483647
                elide: section.style === "file" ? Text.ElideRight : Text.ElideNone
                color: Theme.text
                font.family: Theme.uiFont
                font.pixelSize: 12

                // Qt elides only single lines in the middle: shorten the value
                // to what three wrapped lines hold, less the part of a
                // character each line break can leave unused.
                TextMetrics {
                    id: fitted
                    font: valueText.font
                    text: row.value
                    elide: Text.ElideMiddle
                    elideWidth: 3 * valueText.width - 3 * fontInfo.maximumCharacterWidth
                }

                FontMetrics {
                    id: fontInfo
                    font: valueText.font
                }

                HoverHandler {
                    id: valueHover
                    enabled: valueText.shortened
                }

                ToolTip.visible: tipShown
                ToolTip.text: row.value
            }
        }
    }
}
