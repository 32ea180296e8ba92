// SPDX-License-Identifier: MIT
import QtQuick
import Lumarin

// The Lumarin mark: a mast with two sails on a dark tile, drawn from the application's own icon at any size.
Item {
    id: mark

    property real size: 39
    property bool showShadow: true

    width: size
    height: size
    Accessible.name: "Lumarin"

    Rectangle {
        visible: mark.showShadow
        x: 0; y: mark.size * 0.065
        width: mark.size; height: mark.size; radius: mark.size * 0.242
        color: Qt.rgba(0, 0, 0, 0.18)
    }
    Image {
        anchors.fill: parent
        source: "image://symbol/lumarin.mark"
        sourceSize.width: Math.ceil(mark.size * 2)
        sourceSize.height: Math.ceil(mark.size * 2)
        smooth: true
    }
}
