pragma Singleton

import QtQuick

// The palette of the whole interface. The main window binds mode and
// accentHex to the user's settings; every role is a binding, so a change
// repaints every screen at once.
QtObject {
    property string mode: "light"
    property string accentHex: ""
    readonly property bool dark: mode === "dark"

    readonly property color window: dark ? "#1c1c1e" : "#f3f3f6"
    readonly property color sidebar: dark ? "#2c2c2e" : "#e8e8ee"
    readonly property color content: dark ? "#242426" : "#f6f6f8"
    readonly property color toolbar: dark ? "#2c2c2e" : "#ececf1"
    readonly property color hairline: dark ? "#3a3a3c" : "#d5d5dc"
    readonly property color text: dark ? "#f5f5f7" : "#1d1d1f"
    readonly property color muted: dark ? "#a1a1a6" : "#6e6e73"
    readonly property color faint: dark ? "#6e6e73" : "#8e8e93"
    // Handed to the colour conversion as it is: the setting holds colour text.
    readonly property color accent: accentHex.length !== 0 ? accentHex : "#00b050"
    readonly property color accentHover: Qt.lighter(accent, 1.18)
    readonly property color selectedText: "#ffffff"
    // The tints take the accent's red, green and blue only: an alpha the
    // accent text may carry would make them fade twice.
    readonly property color okFill: Qt.rgba(accent.r, accent.g, accent.b, dark ? 0.22 : 0.16)
    readonly property color okText: accent
    readonly property color okCard: Qt.rgba(accent.r, accent.g, accent.b, dark ? 0.10 : 0.08)
    readonly property color okBorder: Qt.rgba(accent.r, accent.g, accent.b, dark ? 0.35 : 0.28)
    readonly property color warnFill: dark ? "#3a2424" : "#f3e4e4"
    readonly property color warnText: dark ? "#ff8a80" : "#a33b3b"
    readonly property color warnCard: dark ? "#2e1c1c" : "#f8eeee"
    readonly property color warnBorder: dark ? "#5a3030" : "#e6c9c9"
    readonly property color searchBg: dark ? "#5c5c62" : "#ffffff"
    readonly property color searchBorder: dark ? "#aeaeb2" : "#c7c7cc"
    readonly property color cardBg: dark ? "#3a3a3c" : "#e5e5ea"
    readonly property color hoverFill: dark ? Qt.rgba(1, 1, 1, 0.10) : Qt.rgba(0, 0, 0, 0.08)
    readonly property color chipFill: dark ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(0, 0, 0, 0.04)
    readonly property color menuBg: dark ? "#2c2c2e" : "#fbfbfd"
    readonly property color menuBorder: dark ? "#48484a" : "#dcdce3"
    readonly property color menuHover: dark ? "#3a3a3c" : "#e8e8ee"
    readonly property color scrollHandle: dark ? "#c7c7cc" : "#6e6e73"

    // Text and lines on the surfaces that stay light in both modes (the drawn
    // controllers' panel, their caption pills, the yellow listening marks):
    // the light mode's own values, so they read the same in the dark mode.
    readonly property color textOnLight: "#1d1d1f"
    readonly property color mutedOnLight: "#6e6e73"
    readonly property color hairlineOnLight: "#d5d5dc"

    readonly property string uiFont: "Segoe UI Variable Display"
}
