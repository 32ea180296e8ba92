// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumarin

// A curated skill: artwork, name, owner, summary, agents and an Install button.
AbstractButton {
    id: card
    objectName: "skillCard-" + skill.id

    required property var skill
    required property LumarinApp app
    readonly property color accent: VellPalette.accent(skill.accentPaletteName, skill.accentColor)

    implicitWidth: 240 // cells share the row equally, whatever their texts
    implicitHeight: 218
    hoverEnabled: true
    onClicked: app.state.selected = skill
    background: GlassDepthSurface { radius: 20; FocusRing { control: card; controlRadius: 20 } }

    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: 6
        // Every row is as wide as the card and no wider: a long name or a narrow card elides the text.
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16; Layout.rightMargin: 16; Layout.topMargin: 16
            CategoryArtwork { symbol: card.skill.symbol; accent: card.accent }
            Item { Layout.fillWidth: true }
            Rectangle {
                Layout.alignment: Qt.AlignTop
                radius: height / 2
                color: VellPalette.tintSurface
                implicitWidth: chip.implicitWidth + 18; implicitHeight: chip.implicitHeight + 10
                Row {
                    id: chip
                    anchors.centerIn: parent
                    spacing: 4
                    Icon { name: "chevron.left.forwardslash.chevron.right"; size: 11; color: VellPalette.muted }
                    Text { text: "GitHub"; color: VellPalette.muted; font.pixelSize: 11; font.weight: Font.Medium }
                }
            }
        }
        Text { textFormat: Text.PlainText; Layout.leftMargin: 16; Layout.rightMargin: 16; Layout.fillWidth: true; elide: Text.ElideRight; text: card.skill.name; color: VellPalette.ink; font.pixelSize: 16; font.weight: Font.DemiBold }
        Text { textFormat: Text.PlainText; Layout.leftMargin: 16; Layout.rightMargin: 16; Layout.fillWidth: true; elide: Text.ElideRight; text: card.skill.owner + "/" + card.skill.repo; color: VellPalette.muted; font.pixelSize: 11 }
        Text {
            textFormat: Text.PlainText
            Layout.leftMargin: 16; Layout.rightMargin: 16; Layout.fillWidth: true
            text: card.skill.summary; color: VellPalette.muted; font.pixelSize: 13
            wrapMode: Text.WordWrap; maximumLineCount: 2; elide: Text.ElideRight
        }
        Item { Layout.fillHeight: true }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16; Layout.rightMargin: 14; Layout.bottomMargin: 14
            spacing: 8
            Icon { name: "sparkles"; size: 13; color: VellPalette.lavender }
            Text { textFormat: Text.PlainText; Layout.fillWidth: true; elide: Text.ElideRight; text: card.skill.agents.slice(0, 2).join(", "); color: VellPalette.ink; font.pixelSize: 12; font.weight: Font.Medium }
            GlassPillButton {
                text: "Install"
                symbol: "arrow.down.to.line.compact"
                ToolTip.text: "Review source and install skill"
                // After the click has finished: a sheet that opens while the card still holds the
                // pointer would leave the pointer with the card, under the sheet.
                onClicked: Qt.callLater(() => card.app.installer.startInspect(card.skill.owner + "/" + card.skill.repo)) // qmllint disable type
            }
        }
    }
}
