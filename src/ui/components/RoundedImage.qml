// SPDX-License-Identifier: MIT
import QtQuick

// A picture clipped to a rounded rectangle (a circle when `radius` is half the size). The picture is
// loaded by an Image as usual and drawn through a canvas clip, so the rounding holds on every
// scene-graph backend, the software renderer included.
Canvas {
    id: canvas

    property url source
    property real radius: 0
    // True once the picture has arrived; until then, and when it can't be loaded, nothing is drawn.
    readonly property bool loaded: picture.status === Image.Ready

    Image {
        id: picture
        visible: false
        source: canvas.source
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        sourceSize: Qt.size(canvas.width * 2, canvas.height * 2)
        onStatusChanged: canvas.requestPaint()
    }

    onAvailableChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()
    onPaint: {
        const context = getContext("2d")
        context.reset()
        if (!loaded)
            return
        context.beginPath()
        context.roundedRect(0, 0, width, height, radius, radius)
        context.clip()
        context.drawImage(picture, 0, 0, width, height)
    }
}
