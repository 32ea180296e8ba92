// SPDX-License-Identifier: MIT
import QtQuick
import Lumarin

// A rounded tile holding a symbol tinted with an accent colour.
Rectangle {
    required property string symbol
    required property color accent
    property real size: 52

    width: size
    height: size
    radius: size * 0.28
    color: VellPalette.alpha(accent, 0.17)
    border.width: 1
    border.color: VellPalette.alpha(accent, 0.25)
    Icon { anchors.centerIn: parent; name: parent.symbol; color: parent.accent; size: parent.size * 0.46 }
}
