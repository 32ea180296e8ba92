import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumarin

// One GitHub repository in a catalog: identity, description, figures and a bookmark toggle.
AbstractButton {
    id: card

    required property var repo
    required property LumarinApp app
    property bool isApp: false
    readonly property bool saved: app.state.savedRepos.length >= 0 && app.state.isRepoSaved(repo.full_name)

    implicitHeight: 150
    hoverEnabled: true
    onClicked: app.state.selectedRepo = repo
    background: GlassDepthSurface { radius: 18 }

    contentItem: ColumnLayout {
        spacing: 7
        RowLayout {
            Layout.leftMargin: 15; Layout.rightMargin: 12; Layout.topMargin: 14
            spacing: 10
            Rectangle {
                implicitWidth: 38; implicitHeight: 38; radius: 11
                color: VellPalette.alpha(card.isApp ? VellPalette.aqua : VellPalette.lavender, 0.15)
                clip: true
                Icon {
                    anchors.centerIn: parent
                    visible: avatar.status !== Image.Ready
                    name: card.isApp ? "app.fill" : "sparkles"; size: 19
                    color: card.isApp ? VellPalette.aqua : VellPalette.lavender
                }
                Image { id: avatar; anchors.fill: parent; source: card.repo.avatar; asynchronous: true; fillMode: Image.PreserveAspectCrop }
            }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Text { text: card.repo.name; color: VellPalette.ink; font.pixelSize: 15; font.weight: Font.DemiBold; elide: Text.ElideRight; Layout.fillWidth: true }
                Text { text: card.repo.ownerLogin; color: VellPalette.muted; font.pixelSize: 11; elide: Text.ElideRight; Layout.fillWidth: true }
            }
            AbstractButton {
                Layout.alignment: Qt.AlignTop
                implicitWidth: 26; implicitHeight: 26
                Accessible.name: card.saved ? "Remove from My Library" : "Save to My Library"
                onClicked: card.app.state.toggleRepoSave(card.repo)
                contentItem: Icon { name: card.saved ? "bookmark.fill" : "bookmark"; size: 16; color: card.saved ? VellPalette.lavender : VellPalette.muted }
            }
        }
        Text {
            Layout.leftMargin: 15; Layout.rightMargin: 15; Layout.fillWidth: true
            text: card.repo.description.length > 0 ? card.repo.description : "No description provided."
            color: VellPalette.muted; font.pixelSize: 12; wrapMode: Text.WordWrap; maximumLineCount: 2; elide: Text.ElideRight
        }
        Item { Layout.fillHeight: true }
        RowLayout {
            Layout.leftMargin: 15; Layout.rightMargin: 15; Layout.bottomMargin: 13
            spacing: 12
            Row { spacing: 4; Icon { name: "star"; size: 12; color: VellPalette.peach } Text { text: card.repo.prettyStars; color: VellPalette.ink; font.pixelSize: 12; font.weight: Font.Medium } }
            Row { spacing: 4; visible: card.repo.language.length > 0; Icon { name: "circle.fill"; size: 8; color: VellPalette.aqua; anchors.verticalCenter: parent.verticalCenter } Text { text: card.repo.language; color: VellPalette.muted; font.pixelSize: 12 } }
            Item { Layout.fillWidth: true }
            Text { text: card.repo.updateText; color: VellPalette.muted; font.pixelSize: 11 }
        }
    }
}
