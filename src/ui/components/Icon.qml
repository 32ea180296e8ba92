import QtQuick
import Lumarin

// A symbol from the icon set, tinted.
Image {
    required property string name
    property color color: VellPalette.ink
    property real size: 16

    width: size
    height: size
    sourceSize: Qt.size(Math.ceil(size * 2), Math.ceil(size * 2))
    source: name.length > 0 ? "image://symbol/" + name + "?" + color.toString() : ""
    fillMode: Image.PreserveAspectFit
    smooth: true
}
