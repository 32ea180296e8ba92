// SPDX-License-Identifier: MIT
pragma Singleton

import QtQuick
import Lumarin

// The named colours of every screen, each a light and a dark value that follow the desktop's scheme live.
QtObject {
    readonly property bool dark: DesktopAppearance.dark

    function adapt(light: color, darkValue: color): color { return dark ? darkValue : light }

    readonly property color base: adapt(Qt.rgba(0.958, 0.965, 0.978, 1), Qt.rgba(0.055, 0.071, 0.124, 1))
    readonly property color ink: adapt(Qt.rgba(0.125, 0.155, 0.23, 1), Qt.rgba(0.955, 0.956, 0.99, 1))
    readonly property color muted: adapt(Qt.rgba(0.37, 0.42, 0.53, 1), Qt.rgba(0.62, 0.67, 0.77, 1))
    readonly property color lavender: adapt(Qt.rgba(0.33, 0.31, 0.82, 1), Qt.rgba(0.73, 0.685, 1, 1))
    readonly property color aqua: adapt(Qt.rgba(0.07, 0.47, 0.59, 1), Qt.rgba(0.526, 0.89, 0.916, 1))
    readonly property color peach: adapt(Qt.rgba(0.72, 0.38, 0.24, 1), Qt.rgba(1, 0.737, 0.619, 1))
    readonly property color line: adapt(Qt.rgba(0.38, 0.45, 0.6, 0.15), Qt.rgba(1, 1, 1, 0.10))
    readonly property color surface: adapt(Qt.rgba(1, 1, 1, 0.79), Qt.rgba(1, 1, 1, 0.065))
    // Destructive actions (Remove, Sign out): the system red, readable on both backgrounds.
    readonly property color destructive: adapt(Qt.rgba(0.78, 0.11, 0.16, 1), Qt.rgba(1, 0.45, 0.43, 1))
    // Text and symbols on a lavender fill (prominent buttons).
    readonly property color lavenderText: adapt(Qt.rgba(1, 1, 1, 1), Qt.rgba(0.082, 0.071, 0.169, 1))
    // Menus and popups float over the page, so they stay nearly opaque.
    readonly property color popupSurface: adapt(Qt.rgba(1, 1, 1, 0.98), Qt.rgba(0.11, 0.13, 0.21, 0.98))
    readonly property color tintSurface: adapt(Qt.rgba(0.88, 0.91, 0.97, 0.72), Qt.rgba(1, 1, 1, 0.075))

    // A curated record's accent: a palette name, or its fixed colour.
    function accent(paletteName: string, fixed: color): color {
        if (paletteName === "peach") return peach
        if (paletteName === "lavender") return lavender
        if (paletteName === "aqua") return aqua
        return fixed
    }
    // The colour of a status's tone.
    function tone(value: int): color {
        if (value === Tone.Accent) return lavender
        if (value === Tone.Positive) return aqua
        if (value === Tone.Caution) return peach
        return muted
    }
    function alpha(c: color, opacity: real): color { return Qt.rgba(c.r, c.g, c.b, opacity) }
    // An accent used as text. On the light page a pale accent is darkened, keeping its hue, until it
    // reads at 4.5:1 against white; the dark page keeps it as it is.
    function textAccent(c: color): color {
        if (dark)
            return c
        const channel = v => v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
        let r = c.r, g = c.g, b = c.b
        for (let step = 0; step < 30; ++step) {
            const luminance = 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)
            if (1.05 / (luminance + 0.05) >= 4.5)
                break
            r *= 0.92; g *= 0.92; b *= 0.92
        }
        return Qt.rgba(r, g, b, 1)
    }
}
