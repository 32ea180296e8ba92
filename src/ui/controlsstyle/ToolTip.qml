// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Templates as T
import Lumarin

// The tooltip every control shows, in the house style: a rounded, nearly opaque popup in the palette's
// colours with a hairline border, in place of the stock black-bordered box.
T.ToolTip {
    id: tip

    x: parent ? (parent.width - implicitWidth) / 2 : 0
    y: -implicitHeight - 6
    implicitWidth: Math.min(320, Math.max(implicitBackgroundWidth + leftInset + rightInset,
                                          contentWidth + leftPadding + rightPadding))
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    margins: 6
    leftPadding: 9; rightPadding: 9; topPadding: 5; bottomPadding: 5
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent | T.Popup.CloseOnReleaseOutsideParent

    contentItem: Text {
        textFormat: Text.PlainText
        text: tip.text
        color: VellPalette.ink
        font.pixelSize: 11
        font.weight: Font.Medium
        wrapMode: Text.Wrap
    }
    background: Rectangle {
        radius: 8
        color: VellPalette.popupSurface
        border.width: 1
        border.color: VellPalette.line
    }
    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 120 } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 100 } }
}
