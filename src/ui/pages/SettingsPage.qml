// SPDX-License-Identifier: MIT
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumarin

// Settings: how Lumarin behaves, stated rather than configured, the account, and the version.
ColumnLayout {
    id: page

    required property LumarinApp app

    spacing: 17

    component SettingsCard: Rectangle {
        id: card
        required property string title
        required property string symbol
        required property string message
        default property alias content: extra.data
        Layout.fillWidth: true
        implicitHeight: row.implicitHeight + 36
        radius: 19
        color: VellPalette.surface
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, VellPalette.dark ? 0.14 : 0.70)
        RowLayout {
            id: row
            x: 18; y: 18
            width: parent.width - 36
            spacing: 14
            CategoryArtwork { Layout.alignment: Qt.AlignTop; symbol: card.symbol; accent: VellPalette.lavender; size: 45 }
            ColumnLayout {
                spacing: 9
                Layout.fillWidth: true
                Text { textFormat: Text.PlainText; text: card.title; color: VellPalette.ink; font.pixelSize: 15; font.weight: Font.DemiBold }
                Text { textFormat: Text.PlainText; text: card.message; color: VellPalette.muted; font.pixelSize: 12; wrapMode: Text.WordWrap; Layout.fillWidth: true }
                ColumnLayout { id: extra; spacing: 6 }
            }
        }
    }

    SettingsCard {
        title: "Appearance"
        symbol: "circle.lefthalf.filled"
        message: "Lumarin follows your desktop's Light and Dark appearance automatically."
        RowLayout {
            objectName: "schemeLine"
            spacing: 8
            Icon { name: VellPalette.dark ? "moon.stars.fill" : "sun.max.fill"; size: 13; color: VellPalette.ink }
            Text { textFormat: Text.PlainText; text: VellPalette.dark ? "Dark appearance" : "Light appearance"; color: VellPalette.ink; font.pixelSize: 12; font.weight: Font.Medium }
            Text { text: "· System"; color: VellPalette.muted; font.pixelSize: 12; font.weight: Font.Medium }
        }
    }
    SettingsCard {
        title: "GitHub"
        symbol: "person.crop.circle"
        message: "Connect your account to increase search limits and personalize your experience."
        Text {
            objectName: "settingsBudget"
            visible: text.length > 0
            textFormat: Text.PlainText
            text: page.app.rateLimit.coreText
            color: page.app.rateLimit.low ? VellPalette.peach : VellPalette.muted
            font.pixelSize: 11
        }
        GlassPillButton {
            objectName: "accountButton"
            text: page.app.account.profile ? "Manage account" : "Connect GitHub"
            onClicked: page.app.state.showAccount = true
        }
    }
    SettingsCard {
        title: "Installation & security"
        symbol: "checkmark.shield"
        message: "Every skill installation starts with a source inspection and explicit approval."
        RowLayout {
            spacing: 10
            Icon { name: "checkmark.circle.fill"; size: 12; color: VellPalette.aqua }
            Text { text: "No silent code execution"; color: VellPalette.aqua; font.pixelSize: 11 }
            Icon { name: "lock.shield"; size: 12; color: VellPalette.aqua; Layout.leftMargin: 4 }
            Text { text: "Protected downloads"; color: VellPalette.aqua; font.pixelSize: 11 }
        }
        CheckRow {
            objectName: "checkUpdatesDaily"
            text: "Check installed skills for updates once a day while signed in"
            checked: page.app.updater.checksDaily
            onToggled: page.app.updater.checksDaily = checked
        }
        CheckRow {
            objectName: "notifyWhenDone"
            text: "Notify me when a download, install, update, update check or restore ends while Lumarin is in the background"
            checked: page.app.notifier.enabled
            onToggled: page.app.notifier.enabled = checked
        }
    }
    SettingsCard {
        objectName: "appsForSetting"
        title: "Apps"
        symbol: "app.fill"
        message: "Lumarin finds apps and release packages for the system you choose."
        RowLayout {
            spacing: 10
            Text { text: "Apps for"; color: VellPalette.ink; font.pixelSize: 12; font.weight: Font.Medium }
            ChoiceButton {
                objectName: "appsForPicker"
                choices: [{ label: "Linux", value: AppPlatform.Linux }, { label: "macOS", value: AppPlatform.MacOS }]
                current: page.app.state.appsFor
                onChosen: value => page.app.state.appsFor = value
            }
        }
    }
    SettingsCard {
        title: "Lumarin"
        symbol: "square.stack.3d.up.fill"
        message: "Native desktop marketplace companion, currently under active development."
        Text {
            textFormat: Text.PlainText
            objectName: "versionLine"
            text: BuildInfo.versionLine
            color: VellPalette.muted; font.pixelSize: 11
        }
    }
}
