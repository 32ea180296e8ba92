// SPDX-License-Identifier: MIT
import QtQuick
import Lumarin

// A symbol from the icon set, tinted, exactly `size` square in any layout.
Item {
    id: icon

    required property string name
    property color color: VellPalette.ink
    property real size: 16

    implicitWidth: size
    implicitHeight: size

    Image {
        anchors.fill: parent
        sourceSize.width: Math.ceil(icon.size * 2)
        sourceSize.height: Math.ceil(icon.size * 2)
        source: icon.name.length > 0 ? "image://symbol/" + icon.name + "?" + icon.color.toString() : ""
        fillMode: Image.PreserveAspectFit
        smooth: true
        asynchronous: true // drawn off the main thread, so a screen full of symbols opens at once
    }
}
