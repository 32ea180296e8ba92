// SPDX-License-Identifier: MIT
import QtQuick

// A picture clipped to a rounded rectangle (a circle when `radius` is half the size), drawn through a
// canvas clip so the rounding holds on every scene-graph backend, the software renderer included.
// The canvas loads the picture itself: drawing an Image item would make it fetch the address a second
// time and draw nothing until that copy arrived, leaving a blank tile with the fallback already hidden.
Canvas {
    id: canvas

    property url source
    property real radius: 0
    // True once the picture is on the canvas; a fallback drawn beneath should show until then, and
    // whenever the picture can't be loaded.
    property bool painted: false
    property url requested

    function request() {
        if (String(requested).length > 0 && String(requested) !== String(source))
            unloadImage(requested)
        requested = source
        painted = false
        if (String(source).length === 0)
            return requestPaint()
        if (isImageLoaded(source))
            requestPaint()
        else
            loadImage(source)
    }

    onSourceChanged: request()
    Component.onCompleted: request()
    onImageLoaded: requestPaint()
    onAvailableChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()
    onPaint: {
        const context = getContext("2d")
        context.reset()
        const ready = source.toString().length > 0 && isImageLoaded(source) && width > 0 && height > 0
        if (ready) {
            context.beginPath()
            context.roundedRect(0, 0, width, height, radius, radius)
            context.clip()
            context.drawImage(source, 0, 0, width, height)
        }
        painted = ready
    }
}
