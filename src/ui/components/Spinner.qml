// SPDX-License-Identifier: MIT
pragma ComponentBehavior: Bound

import QtQuick
import Lumarin

// The busy indicator of every screen: eight lavender dots fading round a circle, turning while
// `running`. Drawn from plain items, so it shows on every renderer and on the light page too.
Item {
    id: spinner

    property bool running: true

    implicitWidth: 20
    implicitHeight: 20
    opacity: running ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 150 } }

    Item {
        id: wheel
        anchors.fill: parent
        Repeater {
            model: 8
            Rectangle {
                id: dot
                required property int index
                readonly property real size: Math.max(2, spinner.width / 6)
                width: dot.size; height: dot.size; radius: dot.size / 2
                color: VellPalette.lavender
                opacity: 0.2 + 0.8 * (dot.index / 7)
                x: spinner.width / 2 - dot.size / 2 + Math.cos(dot.index * Math.PI / 4) * (spinner.width / 2 - dot.size / 2)
                y: spinner.height / 2 - dot.size / 2 + Math.sin(dot.index * Math.PI / 4) * (spinner.height / 2 - dot.size / 2)
            }
        }
        RotationAnimator on rotation {
            running: spinner.running && spinner.visible
            from: 0; to: 360
            duration: 1000
            loops: Animation.Infinite
        }
    }
}
