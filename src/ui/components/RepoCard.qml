// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumarin

// One GitHub repository in a catalog: artwork and identity, a bookmark toggle that does not open the
// details, the description, and the figures.
AbstractButton {
    id: card
    objectName: "repoCard"

    required property var repo
    required property LumarinApp app
    property bool isApp: false
    readonly property bool saved: app.state.savedRepoList.fullNames.indexOf(repo.full_name) >= 0

    implicitWidth: 245
    implicitHeight: 177
    hoverEnabled: true
    onClicked: app.state.selectedRepo = repo
    scale: pressed ? 0.985 : 1
    Behavior on scale { NumberAnimation { duration: 140; easing.type: Easing.OutQuad } }
    background: GlassDepthSurface { radius: 18; FocusRing { control: card; controlRadius: 18 } }

    contentItem: ColumnLayout {
        spacing: 9
        RowLayout {
            Layout.leftMargin: 16; Layout.rightMargin: 12; Layout.topMargin: 16
            spacing: 11
            RepoArtwork { repo: card.repo; isApp: card.isApp }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Text { textFormat: Text.PlainText; text: card.repo.name; color: VellPalette.ink; font.pixelSize: 14; font.weight: Font.DemiBold; elide: Text.ElideRight; Layout.fillWidth: true }
                Text { textFormat: Text.PlainText; text: card.repo.ownerLogin; color: VellPalette.muted; font.pixelSize: 11; elide: Text.ElideRight; Layout.fillWidth: true }
            }
            AbstractButton {
                objectName: "bookmark"
                Layout.alignment: Qt.AlignTop
                implicitWidth: 26; implicitHeight: 26
                hoverEnabled: true
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: card.saved ? "Remove repository from My Library" : "Save repository to My Library"
                Accessible.name: ToolTip.text
                onClicked: card.app.state.toggleRepoSave(card.repo)
                contentItem: Item { Icon { anchors.centerIn: parent; name: card.saved ? "bookmark.fill" : "bookmark"; size: 16; color: card.saved ? VellPalette.lavender : VellPalette.muted } }
            }
        }
        Text {
            textFormat: Text.PlainText
            Layout.leftMargin: 16; Layout.rightMargin: 16; Layout.fillWidth: true
            text: card.repo.description.length > 0 ? card.repo.description : "Explore this GitHub project and its source."
            color: VellPalette.muted; font.pixelSize: 12; wrapMode: Text.WordWrap; maximumLineCount: 2; elide: Text.ElideRight
        }
        Item { Layout.fillHeight: true }
        RowLayout {
            Layout.leftMargin: 16; Layout.rightMargin: 16; Layout.bottomMargin: 16
            spacing: 12
            Row { spacing: 4; Icon { name: "star"; size: 12; color: VellPalette.peach; anchors.verticalCenter: parent.verticalCenter } Text { textFormat: Text.PlainText; text: card.repo.prettyStars; color: VellPalette.ink; font.pixelSize: 12; font.weight: Font.Medium } }
            Row {
                spacing: 5
                visible: card.repo.language.length > 0
                Rectangle { width: 6; height: 6; radius: 3; color: VellPalette.lavender; anchors.verticalCenter: parent.verticalCenter }
                Text { textFormat: Text.PlainText; text: card.repo.language; color: VellPalette.muted; font.pixelSize: 12 }
            }
            Item { Layout.fillWidth: true }
            Icon { name: "arrow.up.right"; size: 11; color: VellPalette.muted }
        }
    }
}
