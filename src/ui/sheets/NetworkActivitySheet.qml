// SPDX-License-Identifier: MIT
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumarin

// Every request Lumarin made in this run, newest last: where it went and how it ended, and GitHub's
// request budget above them. It shows that Lumarin talks to GitHub alone.
Sheet {
    id: sheet

    required property LumarinApp app
    readonly property GitHubRequestLog log: app.requestLog

    objectName: "networkActivity"
    preferredWidth: 760
    preferredHeight: 560
    title: "Network activity"
    subtitle: log.count === 1 ? "1 request in this run" : log.count + " requests in this run"
    symbol: "globe.americas"
    visible: app.state.showNetworkActivity
    onCloseRequested: app.state.sheets.close(LumarinSheets.NetworkActivity)

    Text {
        objectName: "budgetLine"
        visible: text.length > 0
        textFormat: Text.PlainText
        text: sheet.app.rateLimit.coreText
        color: sheet.app.rateLimit.low ? VellPalette.peach : VellPalette.muted
        font.pixelSize: 12
    }
    SheetState {
        visible: sheet.log.count === 0
        headline: "No requests yet"
        detail: "Requests to GitHub appear here as Lumarin makes them."
    }
    ListView {
        id: list
        objectName: "requestList"
        visible: sheet.log.count > 0
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        spacing: 2
        model: sheet.log
        ScrollBar.vertical: OverlayScrollBar { parent: list; x: list.width - width; height: list.height }
        // Newest at the bottom, in view as it arrives.
        onCountChanged: Qt.callLater(positionViewAtEnd) // qmllint disable type
        delegate: RowLayout {
            id: row
            required property string time
            required property string method
            required property string address
            required property string status
            required property string detail
            required property bool cached
            width: ListView.view.width - 12
            spacing: 10
            Text { text: row.time; color: VellPalette.muted; font.pixelSize: 11; font.family: "monospace" }
            Text { text: row.method; color: VellPalette.muted; font.pixelSize: 11; Layout.preferredWidth: 38 }
            Text {
                textFormat: Text.PlainText
                text: row.address
                color: VellPalette.ink; font.pixelSize: 12
                elide: Text.ElideMiddle
                Layout.fillWidth: true
            }
            Text {
                text: row.status
                color: row.cached ? VellPalette.aqua : row.status.startsWith("2") ? VellPalette.ink : VellPalette.peach
                font.pixelSize: 12; font.weight: Font.DemiBold
            }
            Text { text: row.detail; color: VellPalette.muted; font.pixelSize: 11; Layout.preferredWidth: 190; elide: Text.ElideRight }
        }
    }
}
