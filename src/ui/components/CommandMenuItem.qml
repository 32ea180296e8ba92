// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumarin

// One command in the application menu: its title, and its shortcut on the trailing side.
MenuItem {
    id: item

    property string hint

    implicitHeight: 32
    contentItem: RowLayout {
        spacing: 12
        Text { textFormat: Text.PlainText; text: item.text; color: VellPalette.ink; font.pixelSize: 13; Layout.fillWidth: true }
        Text { textFormat: Text.PlainText; text: item.hint; color: VellPalette.muted; font.pixelSize: 12 }
    }
    background: Rectangle {
        radius: 7
        color: item.highlighted ? VellPalette.alpha(VellPalette.lavender, VellPalette.dark ? 0.28 : 0.14) : "transparent"
    }
}
