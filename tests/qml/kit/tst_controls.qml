import QtQuick
import QtTest
import Vesmira 1.0

Item {
    id: root
    width: 400
    height: 300

    Column {
        id: page
        width: 300
        spacing: 10

        GhostButton {
            id: neutralButton
            text: "Rescan"
        }
        GhostButton {
            id: accentButton
            text: "Save"
            accent: true
        }
        GhostButton {
            id: emptyButton
        }
        Toggle {
            id: toggle
            width: page.width
            text: "Use list view"
            detail: "The library opens on the cover grid."
        }
        Item {
            id: owner
            // The settings dialog's pattern: the box shows a draft value and
            // writes the user's choice back into it.
            property bool draft: false
            property bool writeBack: true
            width: page.width
            height: ownedToggle.height

            Toggle {
                id: ownedToggle
                width: owner.width
                text: "Check for updates"
                checked: owner.draft
                onToggled: {
                    if (owner.writeBack)
                        owner.draft = checked
                }
            }
        }
        Badge {
            id: badge
        }
        Badge {
            id: warnBadge
            ok: false
            text: "Missing"
        }
        Card {
            id: card
            width: 200
            height: 52
        }
        Note {
            id: note
            text: "A long explanatory paragraph that cannot fit on one line of a narrow page and so wraps."
        }
    }

    Component {
        id: noteComponent
        Note {}
    }

    SignalSpy {
        id: clickSpy
        signalName: "clicked"
    }
    SignalSpy {
        id: toggledSpy
        signalName: "toggled"
    }

    TestCase {
        name: "Controls"
        when: windowShown

        function init() {
            Theme.mode = "light"
            Theme.accentHex = ""
            clickSpy.clear()
            toggledSpy.clear()
            mouseMove(root, root.width - 1, root.height - 1)
        }

        function sameColor(actual, expected, what) {
            verify(Qt.colorEqual(actual, expected), what + ": " + actual + " instead of " + expected)
        }

        function test_ghostButtonLooks() {
            compare(emptyButton.width, 18)
            compare(emptyButton.height, 28)
            compare(neutralButton.width, findChild(neutralButton, "label").implicitWidth + 18)

            sameColor(accentButton.color, "#00b050", "accent fill")
            sameColor(findChild(accentButton, "label").color, "#ffffff", "accent label")
            compare(accentButton.border.width, 0)
            mouseMove(accentButton, 5, 5)
            sameColor(accentButton.color, Theme.accentHover, "accent fill under the mouse")

            mouseMove(neutralButton, 5, 5)
            sameColor(neutralButton.color, Theme.hoverFill, "neutral fill under the mouse")
            mouseMove(root, root.width - 1, root.height - 1)
            sameColor(neutralButton.color, "#ffffff", "neutral fill")
            sameColor(neutralButton.border.color, "#d5d5dc", "neutral border")
            compare(neutralButton.border.width, 1)
        }

        function test_ghostButtonClicks() {
            clickSpy.target = neutralButton
            compare(findChild(neutralButton, "pointer").cursorShape, Qt.PointingHandCursor)
            mouseClick(neutralButton)
            compare(clickSpy.count, 1)

            neutralButton.enabled = false
            mouseMove(neutralButton, 5, 5)
            mouseClick(neutralButton)
            compare(clickSpy.count, 1, "a disabled button emits nothing")
            compare(neutralButton.opacity, 0.45)
            sameColor(neutralButton.color, "#ffffff", "disabled button keeps its normal fill")
            compare(findChild(neutralButton, "pointer").cursorShape, Qt.ArrowCursor)
            neutralButton.enabled = true
            compare(neutralButton.opacity, 1)
        }

        function test_toggleFromOutsideDoesNotEmit() {
            toggledSpy.target = toggle
            const box = findChild(toggle, "box")
            toggle.checked = true
            sameColor(box.indicator.color, Theme.accent, "box filled")
            compare(findChild(box.indicator, "mark").text, "\u2713")
            toggle.checked = false
            sameColor(box.indicator.color, Theme.searchBg, "box empty")
            compare(findChild(box.indicator, "mark").text, "")
            compare(toggledSpy.count, 0)
        }

        function test_toggleUserClickEmitsOnceWithNewState() {
            toggledSpy.target = toggle
            toggle.checked = false
            let seen = []
            const record = () => seen.push(toggle.checked)
            toggle.toggled.connect(record)
            mouseClick(findChild(toggle, "box").contentItem) // the title
            toggle.toggled.disconnect(record)
            compare(toggledSpy.count, 1)
            compare(seen, [true], "checked already holds the new state")

            // Clicking the detail does nothing.
            mouseClick(findChild(toggle, "detail"))
            compare(toggledSpy.count, 1)
            compare(toggle.checked, true)

            // The keyboard operates the box too.
            findChild(toggle, "box").forceActiveFocus()
            keyClick(Qt.Key_Space)
            compare(toggledSpy.count, 2)
            compare(toggle.checked, false)
        }

        function test_toggleKeepsOwnersBinding() {
            const box = findChild(ownedToggle, "box")
            owner.writeBack = true
            owner.draft = false
            mouseClick(box.indicator)
            compare(owner.draft, true, "the owner wrote the choice back")
            compare(ownedToggle.checked, true)

            // Discarded and reopened: the draft is reloaded from the stored value.
            owner.draft = false
            compare(ownedToggle.checked, false, "the box follows the reloaded draft")

            // An owner that ignores the click still drives the box afterwards.
            owner.writeBack = false
            mouseClick(box.indicator)
            compare(ownedToggle.checked, true)
            owner.draft = true
            owner.draft = false
            compare(ownedToggle.checked, false, "binding still in force")
            owner.writeBack = true
        }

        function test_badgeAndCardStates() {
            compare(badge.ok, true)
            compare(badge.width, 16)
            compare(badge.height, 22)
            compare(badge.radius, 11)
            sameColor(badge.color, Theme.okFill, "ok badge fill")
            sameColor(findChild(badge, "label").color, Theme.okText, "ok badge text")
            sameColor(warnBadge.color, Theme.warnFill, "warning badge fill")
            sameColor(findChild(warnBadge, "label").color, Theme.warnText, "warning badge text")

            compare(card.ok, false)
            sameColor(card.color, Theme.content, "neutral card")
            sameColor(card.border.color, Theme.hairline, "neutral card border")
            card.ok = true
            sameColor(card.color, Theme.okCard, "ok card")
            sameColor(card.border.color, Theme.okBorder, "ok card border")
            card.ok = false
        }

        function test_noteWidth() {
            compare(note.width, page.width)
            verify(note.lineCount > 1, "wraps at its parent's width")

            const loose = noteComponent.createObject(null, { text: note.text })
            compare(loose.width, loose.implicitWidth)
            compare(loose.lineCount, 1)
            loose.destroy()
        }

        function test_outsideTextIsPlain_data() {
            return [
                { tag: "note", item: note },
                { tag: "badge label", item: findChild(warnBadge, "label") },
                { tag: "button label", item: findChild(neutralButton, "label") },
                { tag: "toggle title", item: findChild(toggle, "box").contentItem },
                { tag: "toggle detail", item: findChild(toggle, "detail") },
            ]
        }

        function test_outsideTextIsPlain(data) {
            const before = data.item.text
            // Markup from a file name or a note must show as typed, not break lines.
            data.item.text = "a<br>b<br>c"
            compare(data.item.lineCount, 1)
            data.item.text = before
        }
    }
}
