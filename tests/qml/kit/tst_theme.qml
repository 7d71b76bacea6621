import QtQuick
import QtTest
import Vesmira 1.0

TestCase {
    name: "Theme"

    function cleanup() {
        Theme.mode = "light"
        Theme.accentHex = ""
    }

    function sameColor(actual, expected, what) {
        verify(Qt.colorEqual(actual, expected), what + ": " + actual + " instead of " + expected)
    }

    function test_fixedRoles_data() {
        return [
            { tag: "window", dark: "#1c1c1e", light: "#f3f3f6" },
            { tag: "sidebar", dark: "#2c2c2e", light: "#e8e8ee" },
            { tag: "content", dark: "#242426", light: "#f6f6f8" },
            { tag: "toolbar", dark: "#2c2c2e", light: "#ececf1" },
            { tag: "hairline", dark: "#3a3a3c", light: "#d5d5dc" },
            { tag: "text", dark: "#f5f5f7", light: "#1d1d1f" },
            { tag: "muted", dark: "#a1a1a6", light: "#6e6e73" },
            { tag: "faint", dark: "#6e6e73", light: "#8e8e93" },
            { tag: "selectedText", dark: "#ffffff", light: "#ffffff" },
            { tag: "warnFill", dark: "#3a2424", light: "#f3e4e4" },
            { tag: "warnText", dark: "#ff8a80", light: "#a33b3b" },
            { tag: "warnCard", dark: "#2e1c1c", light: "#f8eeee" },
            { tag: "warnBorder", dark: "#5a3030", light: "#e6c9c9" },
            { tag: "searchBg", dark: "#5c5c62", light: "#ffffff" },
            { tag: "searchBorder", dark: "#aeaeb2", light: "#c7c7cc" },
            { tag: "cardBg", dark: "#3a3a3c", light: "#e5e5ea" },
            { tag: "menuBg", dark: "#2c2c2e", light: "#fbfbfd" },
            { tag: "menuBorder", dark: "#48484a", light: "#dcdce3" },
            { tag: "menuHover", dark: "#3a3a3c", light: "#e8e8ee" },
            { tag: "scrollHandle", dark: "#c7c7cc", light: "#6e6e73" },
            { tag: "textOnLight", dark: "#1d1d1f", light: "#1d1d1f" },
            { tag: "mutedOnLight", dark: "#6e6e73", light: "#6e6e73" },
            { tag: "hairlineOnLight", dark: "#d5d5dc", light: "#d5d5dc" },
            // Translucent roles: white or black at a given opacity.
            { tag: "hoverFill", dark: Qt.rgba(1, 1, 1, 0.10), light: Qt.rgba(0, 0, 0, 0.08) },
            { tag: "chipFill", dark: Qt.rgba(1, 1, 1, 0.06), light: Qt.rgba(0, 0, 0, 0.04) },
        ]
    }

    function test_fixedRoles(data) {
        // Only the exact text "dark" selects the dark values.
        for (const mode of ["light", "", "Dark", "DARK", "dark "]) {
            Theme.mode = mode
            verify(!Theme.dark, "mode '" + mode + "'")
            sameColor(Theme[data.tag], data.light, "mode '" + mode + "'")
        }
        Theme.mode = "dark"
        verify(Theme.dark)
        sameColor(Theme[data.tag], data.dark, "dark")
        // A different accent leaves every fixed role alone.
        Theme.accentHex = "#ff0000"
        sameColor(Theme[data.tag], data.dark, "dark with red accent")
    }

    function test_accent_data() {
        return [
            { tag: "default light", hex: "", mode: "light", accent: "#00b050", fill: 0.16, card: 0.08, border: 0.28 },
            { tag: "default dark", hex: "", mode: "dark", accent: "#00b050", fill: 0.22, card: 0.10, border: 0.35 },
            { tag: "blue light", hex: "#0a84ff", mode: "light", accent: "#0a84ff", fill: 0.16, card: 0.08, border: 0.28 },
            { tag: "blue dark", hex: "#0a84ff", mode: "dark", accent: "#0a84ff", fill: 0.22, card: 0.10, border: 0.35 },
            // The tints ignore an alpha the accent text carries.
            { tag: "accent with alpha", hex: "#800a84ff", mode: "light", accent: "#800a84ff", fill: 0.16, card: 0.08, border: 0.28 },
            { tag: "colour name", hex: "red", mode: "light", accent: "#ff0000", fill: 0.16, card: 0.08, border: 0.28 },
        ]
    }

    function test_accent(data) {
        Theme.mode = data.mode
        Theme.accentHex = data.hex
        sameColor(Theme.accent, data.accent, "accent")
        sameColor(Theme.okText, data.accent, "okText")
        sameColor(Theme.accentHover, Qt.lighter(data.accent, 1.18), "accentHover")
        verify(!Qt.colorEqual(Theme.accentHover, Theme.accent), "accentHover differs from accent")

        const base = Qt.color(data.accent)
        const tints = { okFill: data.fill, okCard: data.card, okBorder: data.border }
        for (const role in tints) {
            const tint = Theme[role]
            fuzzyCompare(tint.r, base.r, 0.002, role + " red")
            fuzzyCompare(tint.g, base.g, 0.002, role + " green")
            fuzzyCompare(tint.b, base.b, 0.002, role + " blue")
            fuzzyCompare(tint.a, tints[role], 0.003, role + " alpha")
        }
    }

    SignalSpy {
        id: windowSpy
        target: Theme
        signalName: "windowChanged"
    }

    function test_switchIsImmediate() {
        windowSpy.clear()
        sameColor(Theme.window, "#f3f3f6", "light window")
        Theme.mode = "dark"
        // One change, straight to the dark value: no fade through other colours.
        compare(windowSpy.count, 1)
        sameColor(Theme.window, "#1c1c1e", "dark window")
        sameColor(Theme.hairline, "#3a3a3c", "dark hairline")
    }
}
