// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumarin

// A curated skill in the Skills and My Library grids: artwork, save toggle, name, owner, summary, and
// its category. A tap opens the skill's details; the save toggle does not.
AbstractButton {
    id: tile

    required property var skill
    required property LumarinState appState
    readonly property color accent: VellPalette.accent(skill.accentPaletteName, skill.accentColor)
    readonly property bool saved: appState.saved.indexOf(skill.id) >= 0

    implicitWidth: 235
    implicitHeight: 244
    hoverEnabled: true
    scale: hovered ? 1.009 : 1
    Behavior on scale { NumberAnimation { duration: 200; easing.type: Easing.OutQuad } }
    Accessible.name: skill.name
    onClicked: appState.selected = skill
    background: GlassDepthSurface { radius: 20; FocusRing { control: tile; controlRadius: 20 } }

    contentItem: ColumnLayout {
        spacing: 0
        RowLayout {
            Layout.leftMargin: 17; Layout.rightMargin: 12; Layout.topMargin: 17
            spacing: 10
            Rectangle {
                implicitWidth: 52; implicitHeight: 52; radius: 14
                gradient: Gradient {
                    GradientStop { position: 0; color: VellPalette.alpha(tile.accent, 0.82) }
                    GradientStop { position: 1; color: VellPalette.alpha(tile.accent, 0.38) }
                }
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0.28)
                Icon { anchors.centerIn: parent; name: tile.skill.symbol; size: 23; color: VellPalette.alpha(VellPalette.base, 0.86) }
            }
            Item { Layout.fillWidth: true }
            AbstractButton {
                objectName: "saveTile"
                Layout.alignment: Qt.AlignTop
                implicitWidth: 26; implicitHeight: 26
                hoverEnabled: true
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: tile.saved ? "Remove saved skill" : "Save skill"
                Accessible.name: ToolTip.text
                onClicked: tile.appState.toggleSave(tile.skill.id)
                contentItem: Item { Icon { anchors.centerIn: parent; name: tile.saved ? "bookmark.fill" : "bookmark"; size: 14; color: tile.saved ? tile.accent : VellPalette.muted } }
            }
        }
        Text {
            textFormat: Text.PlainText
            Layout.leftMargin: 17; Layout.rightMargin: 17; Layout.topMargin: 17; Layout.fillWidth: true
            text: tile.skill.name; color: VellPalette.ink; font.pixelSize: 16; font.weight: Font.DemiBold; elide: Text.ElideRight
        }
        Text {
            textFormat: Text.PlainText
            Layout.leftMargin: 17; Layout.rightMargin: 17; Layout.topMargin: 4; Layout.fillWidth: true
            text: tile.skill.owner; color: VellPalette.textAccent(tile.accent); font.pixelSize: 11; font.weight: Font.Medium; elide: Text.ElideRight
        }
        Text {
            textFormat: Text.PlainText
            Layout.leftMargin: 17; Layout.rightMargin: 17; Layout.topMargin: 10; Layout.fillWidth: true
            text: tile.skill.summary; color: VellPalette.muted; font.pixelSize: 12
            wrapMode: Text.WordWrap; maximumLineCount: 3; elide: Text.ElideRight; lineHeight: 1.15
        }
        Item { Layout.fillHeight: true }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: VellPalette.dark ? Qt.rgba(1, 1, 1, 0.075) : VellPalette.line }
        RowLayout {
            Layout.leftMargin: 17; Layout.rightMargin: 17; Layout.topMargin: 12; Layout.bottomMargin: 15
            spacing: 7
            Icon { name: "square.stack.3d.up"; size: 10; color: VellPalette.muted }
            Text { textFormat: Text.PlainText; text: tile.skill.category; color: VellPalette.muted; font.pixelSize: 11; elide: Text.ElideRight; Layout.fillWidth: true }
            Text { text: "Explore"; color: tile.hovered ? VellPalette.textAccent(tile.accent) : VellPalette.alpha(VellPalette.ink, 0.8); font.pixelSize: 11; font.weight: Font.Medium }
            Icon { name: "arrow.up.right"; size: 10; color: tile.hovered ? tile.accent : VellPalette.muted }
        }
    }
}
