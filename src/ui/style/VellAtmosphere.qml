// SPDX-License-Identifier: MIT
import QtQuick
import Lumarin

// The atmospheric background of the window: the base colour, a vertical wash and two soft glows, drawn
// small by the "atmosphere" image provider and scaled up to the window.
Item {
    id: atmosphere

    Image {
        anchors.fill: parent
        source: "image://atmosphere/" + (VellPalette.dark ? "dark" : "light") + "?" + VellPalette.base
        sourceSize.width: Math.max(1, Math.ceil(atmosphere.width))
        sourceSize.height: Math.max(1, Math.ceil(atmosphere.height))
        smooth: true
        cache: false // one image per window size; resizing would otherwise fill the cache with stale ones
    }
}
