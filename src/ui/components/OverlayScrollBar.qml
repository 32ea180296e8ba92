// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Templates as T
import Lumarin

// A scroll bar over the content rather than beside it: a thin rounded thumb that appears while the
// view scrolls or the pointer is over it, widens under the pointer, and fades away afterwards. Built on
// the template, as it draws its own thumb.
T.ScrollBar {
    id: bar

    // Stays in view whenever the view holds more than fits, for a list whose end must not go unnoticed.
    property bool persistent: false
    readonly property bool shown: policy === T.ScrollBar.AlwaysOn || ((persistent || active || hovered) && size < 1.0)

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
    visible: policy !== T.ScrollBar.AlwaysOff
    policy: T.ScrollBar.AsNeeded
    hoverEnabled: true
    padding: 2
    minimumSize: 0.08
    contentItem: Rectangle {
        implicitWidth: bar.hovered || bar.pressed ? 8 : 5
        implicitHeight: bar.hovered || bar.pressed ? 8 : 5
        radius: Math.min(width, height) / 2
        color: VellPalette.alpha(VellPalette.ink, bar.pressed ? 0.45 : 0.28)
        opacity: bar.shown ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: bar.shown ? 80 : 450 } }
        Behavior on implicitWidth { NumberAnimation { duration: 100 } }
    }
    background: Item {}
}
