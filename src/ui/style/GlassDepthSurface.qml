// SPDX-License-Identifier: MIT
pragma ComponentBehavior: Bound

import QtQuick
import Lumarin

// The layered glass card: a translucent fill under two soft shadows, a diagonal sheen and a bright rim.
Item {
    id: glass

    property real radius: 18
    readonly property bool dark: VellPalette.dark

    // Soft shadows, approximated by stacked translucent outlines below the card.
    Repeater {
        model: 4
        Rectangle {
            required property int index
            x: -index; y: 7 - index * 1.2 + 2
            width: glass.width + index * 2; height: glass.height + index * 2
            radius: glass.radius + index
            color: Qt.rgba(0, 0, 0, (glass.dark ? 0.06 : 0.026) * (1 - index / 4))
        }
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
