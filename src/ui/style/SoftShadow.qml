// SPDX-License-Identifier: MIT
pragma ComponentBehavior: Bound

import QtQuick

// A soft shadow under a rounded card, for every scene-graph backend: outlines stacked ever wider, each
// adding a faint step, so the shade is deepest under the middle and fades out over `spread` points
// with no edge of its own.
Item {
    id: shadow

    property real radius: 18
    property real offsetY: 6
    property real spread: 12
    // The shade under the middle, as an opacity of black.
    property real strength: 0.06
    readonly property int layers: 6

    Repeater {
        model: shadow.layers
        Rectangle {
            required property int index
            readonly property real grow: shadow.spread * index / (shadow.layers - 1)
            x: -grow
            y: shadow.offsetY - grow * 0.6
            width: shadow.width + grow * 2
            height: shadow.height + grow * 1.6
            radius: shadow.radius + grow
            color: Qt.rgba(0, 0, 0, shadow.strength / shadow.layers)
        }
    }
}
