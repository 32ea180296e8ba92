// SPDX-License-Identifier: MIT
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Lumarin

// The Updates page's apps: each package Lumarin downloaded, with what the last check found, Update
// where a newer release has one, and Show in Files.
ColumnLayout {
    id: section

    required property RecordedAppListModel apps

    spacing: 8
    visible: appRows.count > 0

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 18
        Text { text: "Apps"; color: VellPalette.ink; font.pixelSize: 19; font.weight: Font.DemiBold; Layout.fillWidth: true }
        GlassPillButton {
            objectName: "checkApps"
            text: "Check apps"
            busy: section.apps.busy
            enabled: !section.apps.busy
            Accessible.name: "Check downloaded apps for updates"
            onClicked: section.apps.startCheck()
        }
    }
    Repeater {
        id: appRows
        model: section.apps
        delegate: RowLayout {
            id: appRow
            required property int index
            required property string name
            required property string repository
            required property string tag
            required property string state
            required property string latest
            required property string path
            required property bool canUpdate
            Layout.fillWidth: true
            spacing: 10
            Text { Layout.fillWidth: true; textFormat: Text.PlainText; elide: Text.ElideMiddle; text: appRow.name + "  ·  " + appRow.repository + " " + appRow.tag; color: VellPalette.ink; font.pixelSize: 13 }
            Text { objectName: "appState"; textFormat: Text.PlainText; text: appRow.latest.length > 0 ? appRow.state + ": " + appRow.latest : appRow.state; color: VellPalette.muted; font.pixelSize: 12 }
            GlassPillButton { visible: appRow.canUpdate; text: "Update"; Accessible.name: "Update " + appRow.name; onClicked: section.apps.startUpdate(appRow.index) }
            GlassPillButton { text: "Show in Files"; symbol: "folder"; Accessible.name: "Show " + appRow.name + " in Files"; onClicked: Desktop.revealFile(appRow.path) }
        }
    }
    OutcomeMessage { objectName: "appsMessage"; failure: section.apps.error.length > 0; text: failure ? section.apps.error : section.apps.note; pixelSize: 13 }
}
