import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumarin

// Settings: the account, and where Lumarin keeps things.
ColumnLayout {
    id: page

    required property LumarinApp app

    spacing: 14

    Item {
        Layout.fillWidth: true
        implicitHeight: 96
        GlassDepthSurface { anchors.fill: parent; radius: 20 }
        RowLayout {
            anchors.fill: parent
            anchors.margins: 18
            spacing: 14
            CategoryArtwork { symbol: "person.crop.circle"; accent: VellPalette.lavender; size: 46 }
            ColumnLayout {
                Layout.fillWidth: true
                Text { text: "GitHub account"; color: VellPalette.ink; font.pixelSize: 15; font.weight: Font.DemiBold }
                Text {
                    text: page.app.account.profile ? "Signed in as " + page.app.account.profile.login : "Not connected. Public browsing works without an account."
                    color: VellPalette.muted; font.pixelSize: 13
                }
            }
            GlassPillButton { text: "Manage"; onClicked: page.app.state.showAccount = true }
        }
    }
    Item {
        Layout.fillWidth: true
        implicitHeight: 96
        GlassDepthSurface { anchors.fill: parent; radius: 20 }
        RowLayout {
            anchors.fill: parent
            anchors.margins: 18
            spacing: 14
            CategoryArtwork { symbol: "checkmark.shield"; accent: VellPalette.aqua; size: 46 }
            ColumnLayout {
                Layout.fillWidth: true
                Text { text: "Safety"; color: VellPalette.ink; font.pixelSize: 15; font.weight: Font.DemiBold }
                Text {
                    Layout.fillWidth: true
                    text: "Lumarin never runs, opens or unpacks what it downloads, never replaces existing files, and removes only the skills it installed."
                    color: VellPalette.muted; font.pixelSize: 13; wrapMode: Text.WordWrap
                }
            }
        }
    }
}
