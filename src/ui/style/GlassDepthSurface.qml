// SPDX-License-Identifier: MIT
pragma ComponentBehavior: Bound

import QtQuick
import Lumarin

// The layered glass card: a translucent fill under two soft shadows, a diagonal sheen and a bright rim.
Item {
    id: glass

    property real radius: 18
    readonly property bool dark: VellPalette.dark

    SoftShadow {
        anchors.fill: parent
        radius: glass.radius
        offsetY: 5
        spread: 10
        strength: glass.dark ? 0.16 : 0.05
    }
    Rectangle {
        anchors.fill: parent
        radius: glass.radius
        color: VellPalette.surface
    }
    Rectangle {
        anchors.fill: parent
        radius: glass.radius
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(1, 1, 1, glass.dark ? 0.09 : 0.32) }
            GradientStop { position: 0.42; color: Qt.rgba(1, 1, 1, glass.dark ? 0.025 : 0.11) }
            GradientStop { position: 1; color: Qt.rgba(0, 0, 0, glass.dark ? 0.07 : 0.018) }
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: glass.radius
        color: "transparent"
        border.width: 1.1
        border.color: Qt.rgba(1, 1, 1, glass.dark ? 0.2 : 0.7)
    }
}
