// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumarin

// Connect GitHub with the device flow, see who is signed in, sign out.
Sheet {
    id: sheet

    required property LumarinApp app
    readonly property GitHubAccount account: app.account
    readonly property var profile: account.profile

    preferredWidth: 490
    preferredHeight: 535
    title: "Your account"
    symbol: "person.crop.circle"
    visible: app.state.showAccount
    onCloseRequested: app.state.sheets.close(LumarinSheets.Account)

    // The identity card.
    ColumnLayout {
        visible: sheet.profile !== undefined && sheet.profile !== null
        Layout.fillWidth: true
        spacing: 12
        Item {
            objectName: "identityCard"
            Layout.fillWidth: true
            implicitHeight: identity.implicitHeight + 32
            GlassDepthSurface { anchors.fill: parent; radius: 18 }
            RowLayout {
                id: identity
                anchors.fill: parent
                anchors.margins: 16
                spacing: 14
                Item {
                    visible: !!sheet.profile && sheet.profile.avatar.toString().length > 0
                    implicitWidth: 60; implicitHeight: 60
                    // The placeholder stays while the avatar loads and when it cannot.
                    Icon { objectName: "avatarPlaceholder"; anchors.fill: parent; visible: !avatar.painted; name: "person.crop.circle.fill"; size: 60; color: VellPalette.muted }
                    RoundedImage { id: avatar; objectName: "accountAvatar"; anchors.fill: parent; radius: width / 2; source: sheet.profile ? sheet.profile.avatar : "" }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text { textFormat: Text.PlainText; text: sheet.profile ? sheet.profile.displayName : ""; color: VellPalette.ink; font.pixelSize: 16; font.weight: Font.DemiBold; elide: Text.ElideRight; Layout.fillWidth: true }
                    Text { textFormat: Text.PlainText; objectName: "identityLogin"; text: sheet.profile ? "@" + sheet.profile.login : ""; color: VellPalette.muted; font.pixelSize: 13; elide: Text.ElideRight; Layout.fillWidth: true }
                }
                Icon { name: "checkmark.seal.fill"; size: 20; color: VellPalette.aqua }
            }
        }
        Text { Layout.fillWidth: true; text: "Your identity is connected. Your Lumarin bookmarks are stored locally on this computer."; color: VellPalette.muted; font.pixelSize: 13; wrapMode: Text.WordWrap }
        GlassPillButton { objectName: "signOut"; text: "Sign out of GitHub"; labelColor: VellPalette.destructive; onClicked: sheet.account.signOut() }
    }

    ColumnLayout {
        visible: !sheet.profile
        Layout.fillWidth: true
        spacing: 12
        Icon { name: "person.crop.circle.badge.checkmark"; size: 34; color: VellPalette.aqua }
        Text { text: "Make Lumarin yours."; color: VellPalette.ink; font.pixelSize: 18; font.weight: Font.DemiBold }
        Text { Layout.fillWidth: true; text: "Connect GitHub to personalize discovery. Saved skills and repositories remain private and stored on this computer."; color: VellPalette.muted; font.pixelSize: 13; wrapMode: Text.WordWrap }
        Rectangle {
            visible: sheet.account.code.length > 0
            Layout.fillWidth: true
            implicitHeight: codeColumn.implicitHeight + 24
            radius: 14
            color: VellPalette.tintSurface
            ColumnLayout {
                id: codeColumn
                anchors.fill: parent
                anchors.margins: 12
                Text { text: "Enter this code on GitHub"; color: VellPalette.muted; font.pixelSize: 12 }
                RowLayout {
                    TextEdit { objectName: "deviceCode"; text: sheet.account.code; readOnly: true; selectByMouse: true; color: VellPalette.ink; font.family: "monospace"; font.pixelSize: 24; font.bold: true }
                    GlassNavigationButton { symbol: "doc.on.doc"; ToolTip.text: "Copy code"; onClicked: Desktop.copyText(sheet.account.code) }
                }
                Text { Layout.fillWidth: true; text: "Your browser has been opened. This window updates when authorization finishes."; color: VellPalette.muted; font.pixelSize: 12; wrapMode: Text.WordWrap }
            }
        }
        Text {
            objectName: "connectUnavailable"
            visible: developerBox.visible
            Layout.fillWidth: true
            text: "Connecting needs the client ID of a GitHub OAuth app, and none is set for this copy of Lumarin."
            color: VellPalette.muted; font.pixelSize: 13; wrapMode: Text.WordWrap
        }
        Rectangle {
            id: developerBox
            objectName: "developerSetup"
            visible: sheet.account.code.length === 0 && sheet.account.clientID.length === 0
            Layout.fillWidth: true
            implicitHeight: developerColumn.implicitHeight + 24
            radius: 14
            color: VellPalette.tintSurface
            border.width: 1
            border.color: VellPalette.line
            ColumnLayout {
                id: developerColumn
                anchors.fill: parent
                anchors.margins: 12
                spacing: 8
                Text { text: "Developer setup"; color: VellPalette.ink; font.pixelSize: 13; font.weight: Font.DemiBold }
                TextField {
                    id: clientField
                    Layout.fillWidth: true
                    placeholderText: "GitHub OAuth App Client ID"
                    onTextEdited: sheet.account.clientID = text
                    color: VellPalette.ink
                    placeholderTextColor: VellPalette.muted
                    font.pixelSize: 13
                    leftPadding: 12; rightPadding: 12
                    implicitHeight: 34
                    background: Rectangle {
                        radius: 10
                        color: VellPalette.surface
                        border.width: 1
                        border.color: clientField.activeFocus ? VellPalette.lavender : VellPalette.line
                    }
                }
                Text { Layout.fillWidth: true; text: "A GitHub OAuth app must be registered with Device Flow enabled. Lumarin does not request your GitHub password."; color: VellPalette.muted; font.pixelSize: 12; wrapMode: Text.WordWrap }
            }
        }
        GlassPillButton {
            objectName: "connectGitHub"
            text: sheet.account.status.busy ? "Connecting…" : "Connect with GitHub"
            busy: sheet.account.status.busy
            symbol: "person.crop.circle.badge.checkmark"
            enabled: !sheet.account.status.busy && sheet.account.clientID.length > 0
            onClicked: sheet.account.startLogin()
        }
        Text { textFormat: Text.PlainText; visible: sheet.account.status.error.length > 0; Layout.fillWidth: true; text: sheet.account.status.error; color: VellPalette.peach; font.pixelSize: 13; wrapMode: Text.WordWrap }
    }
    Item { Layout.fillHeight: true }
    RowLayout {
        visible: !sheet.profile // signed in, the identity card stands alone
        Icon { name: "lock.shield"; size: 13; color: VellPalette.muted }
        Text { text: "OAuth device flow · token stored in your desktop keyring"; color: VellPalette.muted; font.pixelSize: 12 }
    }
    // GitHub's request budget, as its last reply told it; a warning once less than a tenth is left.
    Text {
        objectName: "accountBudget"
        visible: text.length > 0
        Layout.fillWidth: true
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        text: sheet.app.rateLimit.coreText.length === 0 ? ""
            : sheet.app.rateLimit.low && !sheet.profile ? sheet.app.rateLimit.coreText + ". Sign in for 5,000 requests an hour."
            : sheet.app.rateLimit.coreText
        color: sheet.app.rateLimit.low ? VellPalette.peach : VellPalette.muted
        font.pixelSize: 12
    }
}
