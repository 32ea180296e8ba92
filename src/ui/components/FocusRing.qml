// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Templates as T
import Lumarin

// The ring around the control that has the keyboard focus after Tab, drawn just outside its shape.
// Placed inside the control's background; the pointer never shows it. A text field, which has no
// visual focus of its own, sets `shown` from how its focus came.
Rectangle {
    property T.Control control
    property bool shown: control !== null && control.visualFocus
    property real controlRadius: height / 2

    anchors.fill: parent
    anchors.margins: -3
    radius: controlRadius + 3
    color: "transparent"
    border.width: 2
    border.color: VellPalette.alpha(VellPalette.lavender, 0.85)
    visible: shown
}
