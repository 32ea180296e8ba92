import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumarin

// One repository: identity, description, figures, and the kind's action.
Sheet {
    id: sheet

    required property LumarinApp app
    readonly property var repo: app.state.selectedRepo
    readonly property bool isApp: repo ? repo.topics.indexOf("macos-app") >= 0 : false

    width: 560
    height: 430
    title: repo ? repo.full_name : ""
    symbol: isApp ? "app.badge" : "sparkles"
    visible: repo !== undefined && repo !== null
    onCloseRequested: app.state.selectedRepo = null

    Text {
        Layout.fillWidth: true
        text: sheet.repo && sheet.repo.description.length > 0 ? sheet.repo.description : "No description provided."
        color: VellPalette.ink; font.pixelSize: 14; wrapMode: Text.WordWrap
    }
    RowLayout {
        spacing: 18
        Repeater {
            model: sheet.repo ? [["Stars", sheet.repo.prettyStars], ["Forks", String(sheet.repo.forks_count)], ["Updated", sheet.repo.updateText]] : []
            ColumnLayout {
                required property var modelData
                Text { text: parent.modelData[1]; color: VellPalette.ink; font.pixelSize: 16; font.weight: Font.DemiBold }
                Text { text: parent.modelData[0]; color: VellPalette.muted; font.pixelSize: 12 }
            }
        }
    }
    Text {
        Layout.fillWidth: true
        text: sheet.isApp ? "Lumarin downloads only verified DMG, ZIP or PKG packages from the latest stable release."
                          : "Lumarin pins the repository to one commit and shows a security review before installing any skill."
        color: VellPalette.muted; font.pixelSize: 12; wrapMode: Text.WordWrap
    }
    Item { Layout.fillHeight: true }
    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        GlassPillButton {
            text: sheet.repo && sheet.app.state.savedRepos.length >= 0 && sheet.app.state.isRepoSaved(sheet.repo.full_name) ? "Saved" : "Save"
            symbol: "bookmark"
            onClicked: sheet.app.state.toggleRepoSave(sheet.repo)
        }
        Item { Layout.fillWidth: true }
        GlassPillButton { text: "Open GitHub"; symbol: "arrow.up.right"; onClicked: Desktop.openUrl(sheet.repo.html_url) }
        GlassPillButton {
            text: sheet.isApp ? "Inspect release" : "Inspect & install"
            symbol: sheet.isApp ? "arrow.down.to.line" : "checkmark.shield"
            onClicked: {
                const name = sheet.repo.full_name
                sheet.app.state.selectedRepo = null
                if (sheet.isApp)
                    sheet.app.downloads.startInspect(name, sheet.app.account.currentToken())
                else
                    sheet.app.installer.startInspect(name, sheet.app.account.currentToken())
            }
        }
    }
}
