// SPDX-License-Identifier: MIT
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Lumarin

// A unified diff, line by line: added lines on a green tint, removed lines on a red one, hunk headers
// in lavender. Only the lines in view are made, so a long diff scrolls smoothly.
ListView {
    id: view

    required property string diff
    readonly property color added: VellPalette.dark ? "#7ee2a8" : "#1f7a45"
    readonly property color removed: VellPalette.dark ? "#ff9b9b" : "#b42318"

    clip: true
    boundsBehavior: Flickable.StopAtBounds
    model: diff.length > 0 ? diff.replace(/\n$/, "").split("\n") : []
    ScrollBar.vertical: OverlayScrollBar {}
    ScrollBar.horizontal: OverlayScrollBar {}
    contentWidth: Math.max(width, 900)
    flickableDirection: Flickable.AutoFlickIfNeeded

    delegate: Rectangle {
        id: line
        required property string modelData
        readonly property string mark: modelData.charAt(0)
        width: view.contentWidth
        implicitHeight: text.implicitHeight + 2
        color: mark === "+" ? VellPalette.alpha(view.added, 0.12)
             : mark === "-" ? VellPalette.alpha(view.removed, 0.12) : "transparent"
        Text {
            id: text
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: line.modelData
            font.family: "monospace"; font.pixelSize: 11
            color: line.mark === "+" ? view.added : line.mark === "-" ? view.removed
                 : line.mark === "@" ? VellPalette.textAccent(VellPalette.lavender) : VellPalette.ink
        }
    }
}
