// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumarin

// A plain text button that leaves for a web page: lavender text with an outward arrow, underlined
// while the pointer is over it.
AbstractButton {
    id: link

    hoverEnabled: true
    background: Item { FocusRing { control: link; controlRadius: 6 } }
    contentItem: RowLayout {
        spacing: 4
        Text { textFormat: Text.PlainText; text: link.text; color: VellPalette.lavender; font.pixelSize: 12; font.weight: Font.Medium; font.underline: link.hovered }
        Icon { name: "arrow.up.right"; size: 10; color: VellPalette.lavender }
    }
}
