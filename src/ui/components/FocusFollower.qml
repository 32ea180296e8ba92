// SPDX-License-Identifier: MIT
import QtQuick

// Keeps the control that takes the keyboard focus in view: Tab into one below the fold or above it
// scrolls `flickable` just enough to show it, with a little room for its focus ring. Only controls
// inside `content` count.
Item {
    id: follower

    required property Flickable flickable
    required property Item content
    property bool active: true

    Connections {
        target: follower.active ? follower.Window.window : null
        function onActiveFocusItemChanged() { follower.reveal(follower.Window.activeFocusItem) }
    }

    function reveal(item) {
        let inside = item
        while (inside && inside !== content)
            inside = inside.parent
        if (!inside)
            return
        const top = item.mapToItem(flickable.contentItem, 0, 0).y - 8
        const bottom = top + item.height + 16
        const first = -flickable.topMargin
        const last = Math.max(first, flickable.contentHeight + flickable.bottomMargin - flickable.height)
        if (top < flickable.contentY)
            flickable.contentY = Math.max(first, top)
        else if (bottom > flickable.contentY + flickable.height)
            flickable.contentY = Math.min(last, bottom - flickable.height)
    }
}
