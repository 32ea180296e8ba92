// SPDX-License-Identifier: MIT
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumarin

// A compact picker: the current choice and a chevron; the menu lists every choice, the current one
// ticked. `choices` holds { label, value } entries.
Button {
    id: picker

    required property var choices
    required property var current
    signal chosen(var value)

    readonly property string currentLabel: {
        const found = choices.find(choice => choice.value === current)
        return found ? (found.closedLabel ?? found.label) : ""
    }

    implicitHeight: 28
    leftPadding: 11
    rightPadding: 10
    hoverEnabled: true
    onClicked: menu.open()
    background: Rectangle {
        radius: 14
        color: picker.hovered ? VellPalette.tintSurface : VellPalette.surface
        border.width: 1
        border.color: VellPalette.line
        FocusRing { control: picker; controlRadius: 14 }
    }
    contentItem: RowLayout {
        spacing: 6
        Text { textFormat: Text.PlainText; text: picker.currentLabel; color: VellPalette.ink; font.pixelSize: 12; elide: Text.ElideRight; Layout.fillWidth: true }
        Icon { name: "chevron.down"; size: 9; color: VellPalette.muted }
    }

    Menu {
        id: menu
        objectName: "choices"
        y: picker.height + 4
        padding: 5
        background: Rectangle {
            implicitWidth: Math.max(190, picker.width)
            radius: 10
            color: VellPalette.popupSurface
            border.width: 1
            border.color: VellPalette.line
        }
        Repeater {
            model: picker.choices
            MenuItem {
                id: item
                required property var modelData
                text: modelData.label
                onTriggered: picker.chosen(modelData.value)
                background: Rectangle { radius: 6; color: item.highlighted ? VellPalette.alpha(VellPalette.lavender, 0.14) : "transparent" }
                contentItem: RowLayout {
                    spacing: 8
                    Icon { name: "checkmark"; size: 11; color: VellPalette.lavender; opacity: item.modelData.value === picker.current ? 1 : 0 }
                    Text { textFormat: Text.PlainText; text: item.text; color: VellPalette.ink; font.pixelSize: 13; Layout.fillWidth: true }
                }
            }
        }
    }
}
